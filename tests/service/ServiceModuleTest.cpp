// The service module in this process against a real MariaDB: start handler, syslog
// datagrams over UDP into rows, the debug log, and the DHCP export fired by its timer.
#include <gtest/gtest.h>

#include <sstream>
#include <thread>

#include "platform/runtime/MainLoop.h"
#include "platform/runtime/Paths.h"
#include "platform/text/DateTime.h"
#include "service/ServiceModule.h"
#include "support/TestDb.h"
#include "support/TestSupport.h"

namespace orv {
namespace {

using namespace std::chrono_literals;

class ServiceModuleTest : public ::testing::Test {
 protected:
  void SetUp() override {
    server = test::DbServer::FromEnvironment();
    if (!server) GTEST_SKIP() << "ORV_TEST_DB_PORT is not set";
    db = std::make_unique<test::TestDb>(*server);
    SetExeFolderForTesting(dir.Path());
    port = test::FreeUdpPort();
  }
  void TearDown() override {
    module.reset();
    SetExeFolderForTesting("");
    SetClockForTesting(nullptr);
  }

  std::string Config(const std::string& extra = "") const {
    return "[General]\r\nSQLHostName=" + db->HostPort() + "\r\nSQLUserName=" + server->User + "\r\nSQLPassword=" +
           server->Password + "\r\nSQLDatabaseName=" + db->Name() + "\r\nSysLogPort=" + std::to_string(port) + "\r\n" +
           extra;
  }

  void Start(const std::string& config) {
    test::WriteFile(dir.File("config.ini"), config);
    module = TOrvaneMikrotikLogger::Create(nullptr);
    ASSERT_TRUE(module->DoStart());
  }

  void Stop() {
    module->DoStop();
  }

  std::string DebugLog() const { return test::ReadFile(dir.File("debuglog.txt")); }

  // The debug log's messages, without their date-time texts.
  std::vector<std::string> DebugMessages() const {
    std::vector<std::string> out;
    std::istringstream in(DebugLog());
    std::string l;
    while (std::getline(in, l)) {
      const std::size_t sep = l.find(" : ");
      const bool wellFormed = !l.empty() && l.back() == '\r' && (sep == 10 || sep == 19) &&
                              DateTimeToStr(SqlTextToDateTime(IsoOf(l.substr(0, sep)))) == l.substr(0, sep);
      out.push_back(wellFormed ? l.substr(sep + 3, l.size() - sep - 4) : "<malformed> " + l);
    }
    return out;
  }

  // "dd.MM.yyyy[ HH:mm:ss]" as "yyyy-MM-dd[ HH:mm:ss]".
  static std::string IsoOf(const std::string& text) {
    if (text.size() < 10) return "?";
    return text.substr(6, 4) + "-" + text.substr(3, 2) + "-" + text.substr(0, 2) + text.substr(10);
  }

  void Send(const std::string& payload, const std::string& host = "127.0.0.1") { test::SendUdp(host, port, payload); }

  bool WaitRows(const std::string& table, long long n) {
    return test::WaitFor([&] { return db->Count(table) >= n; });
  }

  std::optional<test::DbServer> server;
  std::unique_ptr<test::TestDb> db;
  test::TempDir dir;
  int port = 0;
  std::unique_ptr<TOrvaneMikrotikLogger> module;
};

TEST_F(ServiceModuleTest, DatagramsBecomeRows) {
  Start(Config());
  ASSERT_TRUE(module->IdSyslogServer1->Active());
  Send("<134>Dec 12 10:20:30 router proxy: 10.1.1.5 GET http://example.com/a/b  action=allow cache=MISS");
  Send("<134>proxy: 10.1.1.6 GET wxyz://h1/a/b.html x=1");
  Send("<30>Dec 12 10:20:31 router dhcp: srv1 assigned 10.0.0.5 to 00:11:22:33:44:55");
  Send("<30>dhcp: srv1 deassigned 10.0.0.5 from 00:11:22:33:44:55", "::1");
  Send("<30>dhcp: srv1 offering 10.0.0.7 to 00:11:22:33:44:66");  // no row
  Send("<30>router: something else entirely");                      // no row
  Send("<134>proxy: 10.1.1.7 GET http://o'neil.example/a\\b x");     // stored unchanged
  ASSERT_TRUE(WaitRows("weblogs", 3));
  ASSERT_TRUE(WaitRows("dhcplogs", 2));
  EXPECT_EQ(db->Rows("select ip, url_base, url_full, time <= NOW() and time > NOW() - INTERVAL 1 MINUTE from weblogs order by id"),
            (std::vector<std::vector<std::string>>{{"10.1.1.5", "example.com", "example.com/a/b", "1"},
                                                   {"10.1.1.6", "h1", "h1/a/b.html", "1"},
                                                   {"10.1.1.7", "o'neil.example", "o'neil.example/a\\b", "1"}}));
  EXPECT_EQ(db->Rows("select ip, mac, dhcpservername, kind from dhcplogs order by kind"),
            (std::vector<std::vector<std::string>>{{"10.0.0.5", "00:11:22:33:44:55", "srv1", "assigned"},
                                                   {"10.0.0.5", "00:11:22:33:44:55", "srv1", "deassigned"}}));
  module->Intake().Flush();
  EXPECT_EQ(db->Count("weblogs"), 3);
  EXPECT_EQ(db->Count("dhcplogs"), 2);
  EXPECT_EQ(DebugLog(), "");  // nothing failed
}

TEST_F(ServiceModuleTest, ARefusedRowCostsOnlyItselfAndWritesItsDebugLine) {
  Start(Config());
  const std::string longIp(300, '1');  // longer than the ip column
  {
    // Hold the connection so that the rows pile up and go in as one multi-row statement.
    auto hold = module->LockConnection();
    for (int i = 0; i < 20; ++i) Send("<134>proxy: 10.0.0." + std::to_string(i) + " GET http://h/x");
    Send("<134>proxy: " + longIp + " GET http://h/bad");
    for (int i = 20; i < 40; ++i) Send("<134>proxy: 10.0.0." + std::to_string(i) + " GET http://h/x");
    ASSERT_TRUE(test::WaitFor([&] { return module->Intake().Stats().Queued >= 41; }));
  }
  module->Intake().Flush();
  EXPECT_EQ(db->Count("weblogs"), 40);
  EXPECT_EQ(DebugMessages(), (std::vector<std::string>{
                                 "EZSQLException error raised, with message : SQL Error: Data too long for column 'ip' at row 1"}));
  EXPECT_EQ(module->Intake().Stats().Failed, 1u);
}

TEST_F(ServiceModuleTest, StopStoresWhatTheQueueHolds) {
  Start(Config());
  std::thread stopper;
  {
    auto hold = module->LockConnection();
    for (int i = 0; i < 500; ++i) Send("<134>proxy: 10.0.0.1 GET http://h/" + std::to_string(i));
    ASSERT_TRUE(test::WaitFor([&] { return module->Intake().Stats().Queued >= 500; }));
    stopper = std::thread([&] { Stop(); });  // waits for the writer, which waits for us
    std::this_thread::sleep_for(50ms);
  }
  stopper.join();
  EXPECT_FALSE(module->IdSyslogServer1->Active());
  EXPECT_EQ(db->Count("weblogs"), 500);
  EXPECT_FALSE(test::UdpPortInUse(port));
}

TEST_F(ServiceModuleTest, DatabaseOutageIsReportedOnceAndRowsAreHeldUntilItEnds) {
  Start(Config());
  Send("<134>proxy: 10.0.0.1 GET http://h/before");
  ASSERT_TRUE(WaitRows("weblogs", 1));
  const std::string realHost = db->HostPort();
  {
    auto lock = module->LockConnection();
    module->DataConnection->AfterDisconnect = nullptr;  // keep it down
    module->DataConnection->Disconnect();
    module->DataConnection->HostName = "127.0.0.1:" + std::to_string(test::FreeUdpPort());  // nothing listens there
  }
  for (int i = 0; i < 5; ++i) Send("<134>proxy: 10.0.0.2 GET http://h/during" + std::to_string(i));
  ASSERT_TRUE(test::WaitFor([&] { return DebugLog().find("Database unavailable") != std::string::npos; }));
  std::this_thread::sleep_for(600ms);  // a few retries pass: still one line
  {
    auto lock = module->LockConnection();
    module->DataConnection->HostName = realHost;
  }
  ASSERT_TRUE(WaitRows("weblogs", 6));
  const auto messages = DebugMessages();
  ASSERT_EQ(messages.size(), 2u) << DebugLog();
  EXPECT_EQ(messages[0].rfind("Database unavailable, syslog rows are held until it returns: SQL Error: ", 0), 0u);
  EXPECT_EQ(messages[1], "Database available again: 0 syslog rows were not stored during the outage");
}

TEST_F(ServiceModuleTest, UnreachableDatabaseAtStartWritesTwoLinesAndStillListens) {
  Start("[General]\r\nSQLHostName=127.0.0.1:" + std::to_string(test::FreeUdpPort()) +
        "\r\nSQLUserName=x\r\nSQLDatabaseName=x\r\nSysLogPort=" + std::to_string(port) + "\r\n");
  EXPECT_EQ(DebugMessages(), (std::vector<std::string>{"Database settings error please check your settings!",
                                                       "Application settings error!"}));
  EXPECT_TRUE(module->IdSyslogServer1->Active());
  EXPECT_TRUE(test::UdpPortInUse(port));
  EXPECT_FALSE(module->DHCPLogGenerator->Enabled());
}

TEST_F(ServiceModuleTest, OnlyTrueSwitchesTheExportOn) {
  struct Case { std::string value; bool enabled; };
  for (const Case& c : {Case{"True", true}, Case{"true", false}, Case{"TRUE", false}, Case{"", false}}) {
    db->Exec("update settings set export_dhcp_log='" + c.value + "'");
    Start(Config());
    EXPECT_EQ(module->DHCPLogGenerator->Enabled(), c.enabled) << c.value;
    EXPECT_EQ(AppSettings().export_dhcp_log, c.value);
    module.reset();
  }
  db->Exec("delete from settings");
  Start(Config());
  EXPECT_FALSE(module->DHCPLogGenerator->Enabled());
  EXPECT_EQ(DebugLog(), "");  // an empty table is no error
}

TEST_F(ServiceModuleTest, BadSysLogPortFailsTheStart) {
  for (const std::string value : {"abc", ""}) {
    test::WriteFile(dir.File("config.ini"), "[General]\r\nSysLogPort=" + value + "\r\n");
    module = TOrvaneMikrotikLogger::Create(nullptr);
    try {
      module->DoStart();
      FAIL() << "started with SysLogPort=" << value;
    } catch (const EConvertError& e) {
      EXPECT_EQ(std::string(e.what()), "'" + value + "' is not a valid integer value");
    }
    EXPECT_FALSE(module->IdSyslogServer1->Active());
    module.reset();
  }
}

// Runs the main loop until the export timer has fired `runs` more times.
void RunExports(TOrvaneMikrotikLogger& module, const std::string& debugLogPath, int runs) {
  auto countRuns = [&] {
    const std::string log = test::ReadFile(debugLogPath);
    int n = 0;
    for (std::size_t at = 0; (at = log.find("Daily DHCP logs started! \r\n", at)) != std::string::npos; ++at) ++n;
    return n;
  };
  const int target = countRuns() + runs;
  MainLoop& loop = MainLoop::Instance();
  const auto deadline = std::chrono::steady_clock::now() + 20s;
  const auto watch = loop.SetTimer(5, [&] {
    if (countRuns() >= target || std::chrono::steady_clock::now() > deadline) {
      module.DHCPLogGenerator->SetEnabled(false);
      loop.Quit();
    }
  });
  module.DHCPLogGenerator->SetInterval(30);
  module.DHCPLogGenerator->SetEnabled(true);
  loop.Run();
  loop.KillTimer(watch);
  ASSERT_GE(countRuns(), target);
}

TEST_F(ServiceModuleTest, ExportWritesTheWindowOnceAndThenOnlyNewRows) {
  test::TempDir exportDir;
  db->Exec("update settings set dhcp_log_dir='" + exportDir.Path() + "', export_dhcp_log='True'");
  db->Exec("insert into dhcplogs values "
           "('2024-03-03 12:00:00','10.0.0.1','aa','s','assigned'),"      // before the window
           "('2024-03-04 00:00:00','10.0.0.2','bb','s','assigned'),"      // its start, which is exclusive
           "('2024-03-05 10:20:30','10.0.0.5','00:11:22:33:44:55','s','assigned'),"
           "('2024-03-05 00:00:00','10.0.0.6','cc','s','deassigned'),"
           "('2024-03-05 11:00:00','10.0.0.7','dd','s','Assigned'),"      // other letter case: no line
           "('2024-03-05 12:00:00','10.0.0.8','ee','s','offered')");
  SetClockForTesting([] { return EncodeDateTime({2024, 3, 5, 12, 0, 0}); });
  Start(Config());
  ASSERT_TRUE(module->DHCPLogGenerator->Enabled());

  RunExports(*module, dir.File("debuglog.txt"), 1);
  const std::string file = exportDir.File("2024_3_5_daily_auto.txt");
  const std::string first =
      "10.0.0.6 \t\t ------------------- \t\t 05.03.2024 \t\t cc\r\n"
      "10.0.0.5 \t\t 05.03.2024 10:20:30 \t\t ------------------- \t\t 00:11:22:33:44:55\r\n";
  EXPECT_EQ(test::ReadFile(file), first);

  // A row that arrives later goes into the next run; nothing is written twice.
  db->Exec("insert into dhcplogs values (NOW(),'10.0.0.9','ff','s','assigned')");
  const std::string stamp = DateTimeToStr(SqlTextToDateTime(db->Rows("select time from dhcplogs where ip='10.0.0.9'")[0][0]));
  std::this_thread::sleep_for(1100ms);  // the database clock moves past the row's second
  RunExports(*module, dir.File("debuglog.txt"), 1);
  EXPECT_EQ(test::ReadFile(file), first + "10.0.0.9 \t\t " + stamp + " \t\t ------------------- \t\t ff\r\n");
  RunExports(*module, dir.File("debuglog.txt"), 1);
  EXPECT_EQ(test::ReadFile(file), first + "10.0.0.9 \t\t " + stamp + " \t\t ------------------- \t\t ff\r\n");
  EXPECT_EQ(DebugMessages(), (std::vector<std::string>(3, "Daily DHCP logs started! ")));
}

TEST_F(ServiceModuleTest, ExportIntoAMissingFolderFailsWithoutADebugLine) {
  db->Exec("update settings set dhcp_log_dir='/nonexistent/folder', export_dhcp_log='True'");
  Start(Config());
  EXPECT_THROW(module->DHCPLogGeneratorTimer(module->DHCPLogGenerator), EInOutError);
  EXPECT_EQ(DebugMessages(), (std::vector<std::string>{"Daily DHCP logs started! "}));
}

}  // namespace
}  // namespace orv
