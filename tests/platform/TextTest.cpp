#include <gtest/gtest.h>

#include "platform/runtime/Exception.h"
#include "platform/text/DateTime.h"
#include "platform/text/IniFile.h"
#include "platform/text/Text.h"
#include "support/TestSupport.h"

namespace orv {
namespace {

TEST(Text, CharactersAreCodePointsNotBytes) {
  struct Case { std::string text; std::size_t count; std::string rest; };
  const Case cases[] = {
      {"http://h1/a", 7, "h1/a"},
      {"short", 7, ""},
      {"", 7, ""},
      {"\xC3\xA4\xC3\xB6\xC3\xBC://x", 6, "x"},   // three two-byte letters count as three
      {"\xF0\x9F\x98\x80" "abcdefg", 7, "g"},      // a four-byte character is one
  };
  for (const auto& c : cases) {
    EXPECT_EQ(Utf8DeleteFirst(c.text, c.count), c.rest) << c.text;
  }
  EXPECT_EQ(Utf8Length("\xC3\xA4" "b\xF0\x9F\x98\x80"), 3u);
}

TEST(Text, SanitizeKeepsValidTextAndReplacesBrokenBytes) {
  EXPECT_EQ(SanitizeUtf8("plain \xC3\xA4 text"), "plain \xC3\xA4 text");
  EXPECT_EQ(SanitizeUtf8("a\xFF" "b"), "a\xEF\xBF\xBD" "b");
  EXPECT_EQ(SanitizeUtf8("cut \xC3"), "cut \xEF\xBF\xBD");
  EXPECT_EQ(SanitizeUtf8("\xED\xA0\x80"), "\xEF\xBF\xBD\xEF\xBF\xBD\xEF\xBF\xBD");  // a UTF-16 surrogate is not UTF-8
  EXPECT_EQ(SanitizeUtf8(std::string("nul\0inside", 10)), std::string("nul\0inside", 10));
}

TEST(Text, TrimRemovesBlanksAndControlsAtBothEnds) {
  EXPECT_EQ(Trim(" \t\r\n x y \x01\x1F "), "x y");
  EXPECT_EQ(Trim("   "), "");
  EXPECT_EQ(Trim("\xC3\xA4 "), "\xC3\xA4");
}

TEST(Text, StrToIntAcceptsIntegersAndNamesWhatItRefuses) {
  EXPECT_EQ(StrToInt("514"), 514);
  EXPECT_EQ(StrToInt(" 8077"), 8077);
  EXPECT_EQ(StrToInt("-3"), -3);
  EXPECT_EQ(StrToInt("$1F"), 31);
  for (const char* bad : {"abc", "", "51 4", "514 ", "99999999999", "0x"}) {
    try {
      StrToInt(bad);
      ADD_FAILURE() << "accepted '" << bad << "'";
    } catch (const EConvertError& e) {
      EXPECT_EQ(std::string(e.what()), "'" + std::string(bad) + "' is not a valid integer value");
      EXPECT_STREQ(e.ClassName(), "EConvertError");
    }
  }
}

TEST(DateTime, TextFollowsTheRegionalDefaults) {
  const TDateTime t = EncodeDateTime({2024, 3, 5, 10, 20, 30});
  EXPECT_EQ(DateTimeToStr(t), "05.03.2024 10:20:30");
  EXPECT_EQ(DateTimeToStr(EncodeDate(2024, 3, 5)), "05.03.2024");  // midnight: the date alone
  EXPECT_EQ(DateTimeToStr(EncodeDateTime({2024, 3, 5, 0, 0, 1})), "05.03.2024 00:00:01");
  EXPECT_EQ(FormatDateTime("yyyy-MM-dd", t), "2024-03-05");
  EXPECT_EQ(FormatDateTime("yyyy-MM-dd HH:nn:ss", t), "2024-03-05 10:20:30");
  EXPECT_EQ(FormatDateTime("d.M.yy hh:mm", t), "5.3.24 10:20");  // "mm" after an hour is minutes
  EXPECT_EQ(FormatDateTime("'at' HH", t), "at 10");
}

TEST(DateTime, EncodeAndDecodeRoundTrip) {
  EXPECT_DOUBLE_EQ(EncodeDate(1899, 12, 30), 0.0);
  EXPECT_DOUBLE_EQ(EncodeDate(2024, 3, 5), 45356.0);
  for (const DateParts p : {DateParts{2024, 2, 29, 23, 59, 59, 999}, DateParts{1999, 12, 31, 0, 0, 0, 0},
                            DateParts{2038, 1, 19, 3, 14, 7, 0}}) {
    const DateParts back = DecodeDateTime(EncodeDateTime(p));
    EXPECT_EQ(std::tie(back.Year, back.Month, back.Day, back.Hour, back.Minute, back.Second, back.Millisecond),
              std::tie(p.Year, p.Month, p.Day, p.Hour, p.Minute, p.Second, p.Millisecond));
  }
  EXPECT_EQ(DateTimeToStr(SqlTextToDateTime("2024-03-05 10:20:30")), "05.03.2024 10:20:30");
  EXPECT_EQ(DateTimeToStr(SqlTextToDateTime("2024-03-05")), "05.03.2024");
  EXPECT_THROW(SqlTextToDateTime("yesterday"), EConvertError);
}

TEST(DateTime, DatesAndTimesThatDoNotExistAreRefused) {
  struct Case { DateParts parts; const char* message; };
  const Case cases[] = {
      {{2023, 2, 29}, "Invalid argument to date encode"},
      {{2024, 13, 1}, "Invalid argument to date encode"},
      {{2024, 4, 31}, "Invalid argument to date encode"},
      {{2024, 0, 10}, "Invalid argument to date encode"},
      {{2024, 3, 5, 24, 0, 0}, "Invalid argument to time encode"},
      {{2024, 3, 5, 10, 60, 0}, "Invalid argument to time encode"},
  };
  for (const auto& c : cases) {
    try {
      EncodeDateTime(c.parts);
      ADD_FAILURE() << c.parts.Year << "-" << c.parts.Month << "-" << c.parts.Day << " " << c.parts.Hour;
    } catch (const EConvertError& e) {
      EXPECT_STREQ(e.what(), c.message);
    }
  }
  EXPECT_NO_THROW(EncodeDate(2024, 2, 29));
  EXPECT_DOUBLE_EQ(SqlTextToDateTime("0000-00-00 00:00:00"), 0.0);  // the server's zero date
}

TEST(DateTime, TheClockCanBePinned) {
  SetClockForTesting([] { return EncodeDateTime({2024, 3, 5, 12, 0, 0}); });
  EXPECT_EQ(DateTimeToStr(Now()), "05.03.2024 12:00:00");
  SetClockForTesting(nullptr);
  EXPECT_GT(Now(), EncodeDate(2020, 1, 1));
}

TEST(IniFile, MissingFileSectionOrKeyGivesTheDefaultAndAnEmptyValueStaysEmpty) {
  test::TempDir dir;
  const std::string path = dir.File("config.ini");
  EXPECT_EQ(TIniFile(path).ReadString("General", "SysLogPort", "514"), "514");  // no file

  test::WriteFile(path,
                  "\xEF\xBB\xBF; a comment\r\n"
                  "[Other]\r\nSysLogPort=1\r\n"
                  "[general]\r\n"
                  "  sysLOGport = 1514 \r\n"
                  "WWWPort=\r\n"
                  "ThemeName=\"gray\"\r\n"
                  "SQLPassword=a=b;c\r\n");
  const TIniFile ini(path);
  EXPECT_EQ(ini.ReadString("General", "SysLogPort", "514"), "1514");
  EXPECT_EQ(ini.ReadString("General", "WWWPort", "8077"), "");
  EXPECT_EQ(ini.ReadString("General", "ThemeName", "classic"), "gray");
  EXPECT_EQ(ini.ReadString("General", "SQLPassword", ""), "a=b;c");
  EXPECT_EQ(ini.ReadString("General", "IPBind", "0.0.0.0"), "0.0.0.0");
  EXPECT_EQ(ini.ReadString("Missing", "SysLogPort", "514"), "514");
}

}  // namespace
}  // namespace orv
