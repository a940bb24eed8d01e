// Request helpers and the end pages: tables of cases.
#include <gtest/gtest.h>

#include "extbridge/core/HttpExchange.h"
#include "framework/server/OrvExtServer.h"
#include "framework/server/RequestUtils.h"
#include "framework/server/ServerTexts.h"

namespace orv {
namespace {

TEST(RequestUtils, SessionIdFromParams) {
  struct Case {
    std::vector<std::string> params;
    const char* expected;
  };
  const Case cases[] = {
      {{"_S_ID=abc", "_fp_=_S_ID%3Dxyz"}, "abc"},
      {{"a=1", "_fp_=Edit1%3Dq%26_S_ID%3Dxyz%26Edit2%3Dw"}, "xyz"},
      {{"_fp_=_S_ID%3Dxyz"}, "xyz"},
      {{"_S_ID=", "_fp_=_S_ID%3Dxyz"}, "xyz"},
      {{"_fp_=nothing"}, ""},
      {{"_fp_=_S_ID"}, ""},
      {{"_S_ID=first", "_S_ID=second"}, "first"},
      {{}, ""},
  };
  for (const Case& c : cases) EXPECT_EQ(SessionIdFromParams(c.params), c.expected);
}

TEST(RequestUtils, ParseRequestCookiesReadsEveryCookieHeader) {
  TExtRequest request;
  request.RawHeaders = {{"Cookie", "a=1; b = 2 ;c"}, {"Host", "x"}, {"cookie", "d=4=5;"}};
  request.Cookies = {{"stale", "x"}};
  ParseRequestCookies(request);
  const THeaderList expected = {{"a", "1"}, {"b", " 2"}, {"c", ""}, {"d", "4=5"}};
  EXPECT_EQ(request.Cookies, expected);
}

TEST(RequestUtils, Stamp14RoundTripAndRefusals) {
  const TDateTime t = Stamp14ToDateTime("20240229235958");
  EXPECT_EQ(DateTimeToStamp14(t), "20240229235958");
  EXPECT_EQ(DateTimeToStamp14(Stamp14ToDateTime("20240229xx0000")), "20240229000000");
  EXPECT_EQ(Stamp14ToDateTime("2024022923595"), 0);
  EXPECT_EQ(Stamp14ToDateTime("2024xx29235958"), 0);
  // A stamp of a day or time that does not exist is refused, not turned into another date.
  EXPECT_THROW(Stamp14ToDateTime("20241399000000"), EConvertError);
  EXPECT_THROW(Stamp14ToDateTime("20230229000000"), EConvertError);
  EXPECT_THROW(Stamp14ToDateTime("20240229246000"), EConvertError);
}

TEST(RequestEntry, FileRequestsAndRestartUrls) {
  struct FileCase {
    const char* document;
    bool file;
  };
  const FileCase files[] = {{"", false},        {"/", false},       {"/HandleEvent", false},
                            {"/server", false}, {"/a.js", true},    {"/files/x", true},
                            {"/ext-6", true},   {"/123", true},     {"/Logout", false}};
  for (const FileCase& c : files) {
    TExtRequest r;
    r.Document = c.document;
    EXPECT_EQ(IsFileRequest(r), c.file) << c.document;
  }
  EXPECT_EQ(RestartUrl("host:8077", ""), "http://host:8077/");
  EXPECT_EQ(RestartUrl("host/", "/app/"), "http://host/app");
  EXPECT_EQ(RestartUrl("", "/app/"), "/app");
}

TEST(RequestEntry, AjaxTestNeedsTheExactValue) {
  TExtRequest r;
  EXPECT_FALSE(IsAjaxRequest(r));
  r.RawHeaders = {{"X-Requested-With", "xmlhttprequest"}};
  EXPECT_FALSE(IsAjaxRequest(r));
  r.RawHeaders = {{"X-Requested-With", "XMLHttpRequest"}};
  EXPECT_TRUE(IsAjaxRequest(r));
}

TEST(RequestEntry, EndPageFillsAndEscapesTheTemplate) {
  const TStrings page{"<p>[###message###]</p>", "<a href=\"[###url###]\">[###message###]</a>"};
  EXPECT_EQ(EndPageScript("Gone", "http://h/", "", &page, true),
            "var dc=window.document;dc.open();dc.write("
            "\"\\x3Cp\\x3EGone\\x3C/p\\x3E\\n\\x3Ca href=\\\"http://h/\\\"\\x3EGone\\x3C/a\\x3E\");"
            "dc.close();");
  // A message never brings its own markup into the page.
  const std::string script = EndPageScript("<img src=x>", "/", "", &page, false);
  EXPECT_EQ(script.find("<img"), std::string::npos);
  EXPECT_NE(script.find("&lt;img src=x&gt;"), std::string::npos);
  EXPECT_EQ(script.rfind(std::string(texts::kScriptTagStart), 0), 0u);
  EXPECT_EQ(EndPageScript("m", "/", "x;", nullptr, true),
            "x;var dc=window.document;dc.open();dc.write(\"\\x3Chtml\\x3E\"+\"m\"+\"\\x3C/html\\x3E\");dc.close();");
}

}  // namespace
}  // namespace orv
