#include <gtest/gtest.h>

#include "platform/text/DateTime.h"
#include "service/DebugLog.h"
#include "service/DhcpExport.h"
#include "service/Intake.h"
#include "service/ServiceModule.h"
#include "support/TestSupport.h"

namespace orv {
namespace {

TEST(GetDelimitedField, FieldsCountFromOneAndEmptyFieldsCount) {
  struct Case { std::string text; char delimiter; int index; std::string field; };
  const Case cases[] = {
      {"a b c", ' ', 1, "a"},     {"a b c", ' ', 3, "c"},    {"a  b", ' ', 2, ""},   {"a  b", ' ', 3, "b"},
      {"a b c", ' ', 9, "c"},     {"a b c", ' ', 0, "a"},    {"a b c", ' ', -5, "a"}, {"", ' ', 2, ""},
      {"x GET wxyz://h1/a", '/', 3, "h1"}, {"nodelim", '/', 3, "nodelim"}, {"a/", '/', 2, ""},
  };
  for (const auto& c : cases)
    EXPECT_EQ(GetDelimitedField(c.text, c.delimiter, c.index), c.field) << c.text << " #" << c.index;
}

TIdSysLogMessage Message(const std::string& process, const std::string& content) {
  TIdSysLogMessage m;
  m.Msg.Process = process;
  m.Msg.Content = content;
  return m;
}

TEST(RowFromMessage, ProxyAndDhcpLinesGiveTheirRows) {
  using T = TLogRow::TTable;
  struct Case { std::string process, content; std::optional<TLogRow> row; };
  const Case cases[] = {
      {"proxy", "10.1.1.5 GET wxyz://h1/a/b.html x=1", TLogRow{T::weblogs, {"h1", "h1/a/b.html", "10.1.1.5"}}},
      {"proxy", "10.1.1.5 GET http://example.com/a/b  action=allow cache=MISS",
       TLogRow{T::weblogs, {"example.com", "example.com/a/b", "10.1.1.5"}}},
      // No "/" after the host: everything after the two slashes, trimmed.
      {"proxy", "10.1.1.5 GET wxyz://h1 x=1 ", TLogRow{T::weblogs, {"h1 x=1", "h1", "10.1.1.5"}}},
      // No "/" at all: the whole content; a third field of 7 characters or fewer leaves url_full empty.
      {"proxy", "10.1.1.5 CONNECT h:443", TLogRow{T::weblogs, {"10.1.1.5 CONNECT h:443", "", "10.1.1.5"}}},
      {"proxy", "onlyoneword", TLogRow{T::weblogs, {"onlyoneword", "word", "onlyoneword"}}},
      {"proxy extra", "1.2.3.4 GET http://x/", TLogRow{T::weblogs, {"x", "x/", "1.2.3.4"}}},
      {"dhcp", "srv1 assigned 10.0.0.5 to 00:11:22:33:44:55",
       TLogRow{T::dhcplogs, {"10.0.0.5", "00:11:22:33:44:55", "srv1", "assigned"}}},
      {"dhcp", "srv1 deassigned 10.0.0.5 from 00:11:22:33:44:55",
       TLogRow{T::dhcplogs, {"10.0.0.5", "00:11:22:33:44:55", "srv1", "deassigned"}}},
      {"dhcp", "srv1 Assigned 10.0.0.5 to 00:11:22:33:44:55", std::nullopt},
      {"dhcp", "srv1 offering lease 10.0.0.5", std::nullopt},
      {"dhcp", "srv1  assigned 10.0.0.5 to m", std::nullopt},  // two blanks: field 2 is empty
      {"Proxy", "10.1.1.5 GET http://x/", std::nullopt},
      {"proxy2", "10.1.1.5 GET http://x/", std::nullopt},
      {"", "proxy 10.1.1.5", std::nullopt},
      // A stray byte is replaced rather than costing the row.
      {"proxy", "10.1.1.5 GET http://h\xFF/", TLogRow{T::weblogs, {"h\xEF\xBF\xBD", "h\xEF\xBF\xBD/", "10.1.1.5"}}},
  };
  for (const auto& c : cases) EXPECT_EQ(RowFromMessage(Message(c.process, c.content)), c.row) << c.content;
}

TEST(InsertStatements, TextsAndEscaping) {
  const TEscapeAppender quoteEscape = [](std::string& out, std::string_view v) {
    for (char ch : v) {
      if (ch == '\'' || ch == '\\') out += '\\';
      out += ch;
    }
  };
  const TLogRow web{TLogRow::TTable::weblogs, {"h1", "h1/a'b", "10.1.1.5"}};
  EXPECT_EQ(InsertStatement(web, quoteEscape),
            "insert into weblogs  (time, url_base, url_full, ip) values (NOW(),'h1','h1/a\\'b','10.1.1.5'); ");
  const TLogRow dhcp{TLogRow::TTable::dhcplogs, {"10.0.0.5", "m", "srv1", "assigned"}};
  EXPECT_EQ(InsertStatement(dhcp, quoteEscape),
            "insert into dhcplogs  (time, ip, mac, dhcpservername, kind) values (NOW(),'10.0.0.5','m','srv1','assigned'); ");
  const TLogRow web2{TLogRow::TTable::weblogs, {"b", "c", "d"}};
  EXPECT_EQ(MultiRowInsertStatement({&web, &web2}, quoteEscape),
            "insert into weblogs  (time, url_base, url_full, ip) values (NOW(),'h1','h1/a\\'b','10.1.1.5'),"
            "(NOW(),'b','c','d'); ");
}

TEST(DhcpExport, FileNameAndLines) {
  EXPECT_EQ(DhcpExportFileName("/srv/dhcp", EncodeDate(2024, 3, 5), "_daily_auto.txt"), "/srv/dhcp/2024_3_5_daily_auto.txt");
  EXPECT_EQ(DhcpExportFileName("/srv/dhcp/", EncodeDate(2024, 12, 25), "_x.txt"), "/srv/dhcp//2024_12_25_x.txt");
  EXPECT_EQ(DhcpExportFileName("", EncodeDate(2024, 3, 5), "_daily_auto.txt"), "/2024_3_5_daily_auto.txt");

  const TDateTime t = EncodeDateTime({2024, 3, 5, 10, 20, 30});
  EXPECT_EQ(DhcpExportLine("assigned", "10.0.0.5", t, "00:11:22:33:44:55"),
            "10.0.0.5 \t\t 05.03.2024 10:20:30 \t\t ------------------- \t\t 00:11:22:33:44:55");
  EXPECT_EQ(DhcpExportLine("deassigned", "10.0.0.5", EncodeDate(2024, 3, 5), "00:11:22:33:44:55"),
            "10.0.0.5 \t\t ------------------- \t\t 05.03.2024 \t\t 00:11:22:33:44:55");
  EXPECT_EQ(DhcpExportLine("Assigned", "10.0.0.5", t, "m"), std::nullopt);
  EXPECT_EQ(DhcpExportLine("offered", "10.0.0.5", t, "m"), std::nullopt);
}

TEST(DebugLog, LinesAreDateTimeColonMessageCrLf) {
  EXPECT_EQ(DebugLogLine(EncodeDateTime({2024, 3, 5, 10, 20, 30}), "Daily DHCP logs started! "),
            "05.03.2024 10:20:30 : Daily DHCP logs started! \r\n");
  EXPECT_EQ(DebugLogLine(EncodeDate(2024, 3, 5), "x"), "05.03.2024 : x\r\n");
}

TEST(ServiceConfig, KeysAndDefaults) {
  test::TempDir dir;
  const TServiceConfig none = ReadServiceConfig(dir.File("config.ini"));
  EXPECT_EQ(none.SQLHostName, "");
  EXPECT_EQ(none.IPBind, "0.0.0.0");
  EXPECT_EQ(none.SysLogPort, "514");
  EXPECT_EQ(none.ThemeName, "classic");
  EXPECT_EQ(none.WWWPort, "8077");

  test::WriteFile(dir.File("config.ini"),
                  "[General]\r\nSQLHostName=db:3307\r\nSQLUserName=u\r\nSQLPassword=p\r\nSQLDatabaseName=d\r\n"
                  "SMTPHostName=mail\r\nSMTPUser=mu\r\nSMTPPassword=mp\r\nSMTPPort=25\r\nIPBind=10.0.0.1\r\n"
                  "SysLogPort=\r\nThemeName=gray\r\nWWWPort=9000\r\n");
  const TServiceConfig all = ReadServiceConfig(dir.File("config.ini"));
  const std::vector<std::string> got{all.SQLHostName, all.SQLUserName, all.SQLPassword, all.SQLDatabaseName,
                                     all.SMTPHostName, all.SMTPUser, all.SMTPPassword, all.SMTPPort,
                                     all.IPBind, all.SysLogPort, all.ThemeName, all.WWWPort};
  EXPECT_EQ(got, (std::vector<std::string>{"db:3307", "u", "p", "d", "mail", "mu", "mp", "25", "10.0.0.1", "", "gray",
                                           "9000"}));
}

}  // namespace
}  // namespace orv
