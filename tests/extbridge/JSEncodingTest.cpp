// Golden texts of the JavaScript text encoders.
#include "extbridge/core/JSEncoding.h"

#include <gtest/gtest.h>

#include "platform/text/TextReplace.h"

namespace orv {
namespace {

struct Case {
  std::string input;
  std::string expected;
};

TEST(ToJSLiteral, GoldenTexts) {
  const Case cases[] = {
      {"abc", "\"abc\""},
      {"a\"b", "\"a\\\"b\""},
      {"a<b>c", "\"a\\x3Cb\\x3Ec\""},
      {"back\\slash", "\"back\\\\slash\""},
      {"", "\"\""},
      {"100%", "\"100%\""},
      {"%\x02" "0", "%0"},
      {"%\x02" "0.nm", "%0.nm"},
      {"Hello %\x02" "0 world", "\"Hello \"+%0+\" world\""},
      {"a;%\x02" "0", "\"a;%0\""},
      {"%\x02x", "\"%x\""},
      {"x%\x02" "1", "\"x\"+%1"},
      {"%\x02" "0+1", "%0+\"+1\""},
      {"only %first %\x02" "0", "\"only %first %\x02" "0\""},  // only the first "%" counts
      {"\x03^\x01" "d+$", "/^\\d+$/"},
      {"\x03/x/i", "/x/i"},
      {"\x03", "//"},
      {"line1\r\nline2\rline3\nend", "\"line1\\nline2\\nline3\\nend\""},
      {"it's\ttab", "\"it's\ttab\""},
      {"ä ü €", "\"ä ü €\""},
  };
  for (const auto& c : cases) EXPECT_EQ(ToJSLiteral(c.input), c.expected) << c.input;
}

TEST(EscapeJS, RawLeavesBackslashAndAngleBrackets) {
  EXPECT_EQ(EscapeJS("\\<>\"\x01\r\n", true), "\\<>\\\"\\\\n");
  EXPECT_EQ(EscapeJS("\\<>\"\x01\r\n", false), "\\\\\\x3C\\x3E\\\"\\\\n");
}

// Removing comments from a reply must never cut into a string value.
TEST(EscapeJS, CommentDelimitersNeverSurviveInStrings) {
  const Case cases[] = {
      {"a/*b*/c", "a\\x2F*b*\\x2Fc"},
      {"*/", "*\\x2F"},
      {"/*/", "\\x2F*\\x2F"},
      {"a/b*c", "a/b*c"},  // ordinary slashes and stars stay
  };
  for (const auto& c : cases) {
    std::string out = EscapeJS(c.input, false);
    EXPECT_EQ(out, c.expected) << c.input;
    EXPECT_EQ(out.find("/*"), std::string::npos);
    EXPECT_EQ(out.find("*/"), std::string::npos);
  }
  EXPECT_EQ(ToJSLiteral("\x03" "a*/b"), "/a*\\x2Fb/");
}

TEST(FloatToJS, GeneralFormatWithDecimalPoint) {
  const std::pair<long double, std::string> cases[] = {
      {0.5L, "0.5"},         {2.5L, "2.5"},   {100, "100"},     {-3.25L, "-3.25"},
      {0, "0"},              {1e20L, "1E20"}, {1.5e-7L, "1.5E-7"},
      {0.1L, "0.1"},         {45000.75L, "45000.75"},
      {123456789012345678.0L, "1.23456789012346E17"},
  };
  for (const auto& [value, expected] : cases) EXPECT_EQ(FloatToJS(value), expected);
}

TEST(EnumValueToJS, FromFirstCapital) {
  const Case cases[] = {{"lyHbox", "hbox"},       {"rgCenter", "center"},
                        {"xtTBButton", "tbbutton"}, {"xtViewPort", "viewport"},
                        {"suPerc", "%"},          {"lowercase", ""}};
  for (const auto& c : cases) EXPECT_EQ(EnumValueToJS(c.input), c.expected) << c.input;
}

TEST(Searches, PositionsAreOneBasedCharacters) {
  EXPECT_EQ(FindFirstDelimiter(" ,", "ab,c d", 1), 3);
  EXPECT_EQ(FindFirstDelimiter(" ,", "ab,c d", 4), 5);
  EXPECT_EQ(FindFirstDelimiter(" ,", "ab,c d", 7), 0);
  EXPECT_EQ(FindFirstDelimiter(",", "äb,", 1), 3);  // counted in characters
  EXPECT_EQ(LastPos("aa", "aaa", 1), 2);
  EXPECT_EQ(LastPos("x", "abc", 1), 0);
  EXPECT_EQ(LastPos("b", "abab", 3), 4);
  EXPECT_EQ(LastPos("b", "ébab", 1), 4);
  const std::vector<std::string> browsers = {"MSIE", "Firefox", "Chrome", "Safari", "Opera",
                                             "Konqueror"};
  EXPECT_EQ(FirstMatchIndex("Mozilla/5.0 Chrome/120 Safari/537", browsers), 2);
  EXPECT_EQ(FirstMatchIndex("curl/8", browsers), -1);
}

TEST(StripMarkers, RemovesOnlyTheFiveMarkers) {
  EXPECT_EQ(StripMarkers(std::string("a\x01" "b\x02" "c\x03" "d\x04" "e\x05" "f\x06\t", 13)),
            "abcdef\x06\t");
}

TEST(ReplaceAllText, LeftToRightWithoutOverlap) {
  EXPECT_EQ(ReplaceAllText("aaaa", "aa", "b", false), "bb");
  EXPECT_EQ(ReplaceAllText("aAa", "a", "x", false), "xAx");
  EXPECT_EQ(ReplaceAllText("aAa", "a", "x", true), "xxx");
  EXPECT_EQ(ReplaceAllText("abc", "", "x", false), "abc");
  EXPECT_EQ(ReplaceAllText("abc", "z", "x", false), "abc");
}

}  // namespace
}  // namespace orv
