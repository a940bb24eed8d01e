// Content types, HTTP dates and percent-decoding: the small rules of file serving.
#include <gtest/gtest.h>

#include "extbridge/core/StaticFiles.h"
#include "platform/web/HttpDate.h"
#include "platform/web/UrlCoding.h"

namespace orv {
namespace {

TEST(MimeTypeOf, ClassicRowsFirstThenModernTypes) {
  const std::pair<const char*, const char*> cases[] = {
      {"a.gif", "image/gif"},          {"x/b.JPG", "image/jpeg"},      {"c.jpe", "image/jpeg"},
      {"d.htm", "text/html"},          {"e.xml", "text/xml"},          {"f.css", "text/css"},
      {"g.js", "text/javascript"},     {"h.mocha", "text/javascript"}, {"i.c++", "text/plain"},
      {"j.png", "image/x-png"},        {"k.bmp", "image/x-ms-bmp"},    {"l.tif", "image/tiff"},
      {"m.xls", "application/excel"},  {"n.doc", "application/msword"},
      {"o.ppt", "application/vnd.ms-powerpoint"}, {"p.pps", "application/mspowerpoint"},
      {"q.pdf", "application/pdf"},    {"r.zip", "application/zip"},
      {"s.swf", "application/x-director"}, {"t.exe", "application/octet-stream"},
      {"u.wav", "audio/x-wav"},        {"v.mpe", "video/mpeg"},        {"w.avi", "video/x-msvideo"},
      {"x.iv", "graphics/x-inventor"},
      // Extensions listed twice take their first row.
      {"a.RTF", "text/richtext"},      {"a.pl", "text/plain"},         {"a.fif", "image/fif"},
      {"a.ins", "application/x-net-install"}, {"a.talk", "text/x-speech"},
      // The rest of a standard table.
      {"a.svg", "image/svg+xml"},      {"a.json", "application/json"}, {"a.js.map", "application/json"},
      {"a.woff2", "font/woff2"},       {"a.ttf", "font/ttf"},
      // Nothing known.
      {"a.xyz", "text/html"},          {"a", "text/html"},             {"dir.d/file", "text/html"},
  };
  for (const auto& [name, type] : cases) EXPECT_EQ(MimeTypeOf(name), type) << name;
}

TEST(HttpDate, ThreeFormsOneInstant) {
  const std::time_t expected = 784111777;  // 1994-11-06 08:49:37 UTC
  EXPECT_EQ(ParseHttpDate("Sun, 06 Nov 1994 08:49:37 GMT"), expected);
  EXPECT_EQ(ParseHttpDate("Sunday, 06-Nov-94 08:49:37 GMT"), expected);
  EXPECT_EQ(ParseHttpDate("Sun Nov  6 08:49:37 1994"), expected);
  EXPECT_EQ(FormatHttpDate(expected), "Sun, 06 Nov 1994 08:49:37 GMT");
  for (const char* bad : {"", "yesterday", "Sun, 06 Nov 1994 25:49:37 GMT", "Sun, 06 Foo 1994 08:49:37 GMT"})
    EXPECT_FALSE(ParseHttpDate(bad).has_value()) << bad;
}

TEST(UrlCoding, EncodeDecodeRoundTrip) {
  const std::string value = "a&b=c%d+e\"f g/\xC3\xA4\x01";
  EXPECT_EQ(PercentEncode(value), "a%26b%3Dc%25d%2Be%22f%20g%2F%C3%A4%01");
  EXPECT_EQ(PercentDecode(PercentEncode(value)), value);
  EXPECT_EQ(PercentEncode("Az09-_.!~*'()"), "Az09-_.!~*'()");
  EXPECT_EQ(PercentDecode("a+b%zz%4"), "a b%zz%4");
}

}  // namespace
}  // namespace orv
