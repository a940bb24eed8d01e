// The service as an administrator runs it: a real process beside its own "config.ini",
// syslog datagrams in, rows out, SIGTERM to stop, INSTALL / UNINSTALL.
#include <gtest/gtest.h>

#include <sys/stat.h>

#include <cstdlib>

#include "extbridge/HttpClient.h"

#include "support/TestDb.h"
#include "support/TestSupport.h"

namespace orv::test {
namespace {

// The program's web server listens too: each process gets a free WWWPort unless the test
// names its value.
std::string ConfigFor(const TestDb& db, int syslogPort, std::string wwwPort = "") {
  if (wwwPort.empty()) wwwPort = std::to_string(FreeTcpPort());
  return "[General]\r\nSQLHostName=" + db.HostPort() + "\r\nSQLUserName=" + db.Server().User + "\r\nSQLPassword=" +
         db.Server().Password + "\r\nSQLDatabaseName=" + db.Name() + "\r\nSysLogPort=" + std::to_string(syslogPort) +
         "\r\nWWWPort=" + wwwPort + "\r\n";
}

TEST(ServiceProcess, StoresRouterLinesAndStopsCleanlyOnSigterm) {
  ORV_REQUIRE_DB(db);
  const int port = FreeUdpPort();
  ServiceProcess service(ConfigFor(db, port));
  service.Start();
  ASSERT_TRUE(WaitFor([&] { return UdpPortInUse(port); })) << service.Output();

  // What util-linux `logger --rfc3164 --udp -t proxy` sends.
  SendUdp("127.0.0.1", port, "<13>Dec 12 10:20:30 myhost proxy: 10.1.1.5 GET http://example.com/a/b  action=allow cache=MISS");
  SendUdp("::1", port, "<30>Dec 12 10:20:30 myhost dhcp: srv1 assigned 10.0.0.5 to 00:11:22:33:44:55");
  ASSERT_TRUE(WaitFor([&] { return db.Count("weblogs") == 1 && db.Count("dhcplogs") == 1; })) << service.Output();
  EXPECT_EQ(db.Rows("select ip, url_base, url_full from weblogs"),
            (std::vector<std::vector<std::string>>{{"10.1.1.5", "example.com", "example.com/a/b"}}));

  EXPECT_EQ(service.Stop(SIGTERM), 0) << service.Output();
  EXPECT_FALSE(UdpPortInUse(port));
  EXPECT_EQ(service.DebugLog(), "");
}

TEST(ServiceProcess, BadSysLogPortFailsTheStartWithNoListener) {
  ORV_REQUIRE_DB(db);
  ServiceProcess service("[General]\r\nSysLogPort=abc\r\nSQLHostName=" + db.HostPort() + "\r\n");
  service.Start();
  EXPECT_EQ(service.WaitExit(), 1);
  EXPECT_NE(service.Output().find("Service failed on start: 'abc' is not a valid integer value"), std::string::npos)
      << service.Output();
}

TEST(ServiceProcess, PortInUseFailsTheStart) {
  ORV_REQUIRE_DB(db);
  const int port = FreeUdpPort();
  ServiceProcess first(ConfigFor(db, port));
  first.Start();
  ASSERT_TRUE(WaitFor([&] { return UdpPortInUse(port); }));
  ServiceProcess second(ConfigFor(db, port));
  second.Start();
  EXPECT_EQ(second.WaitExit(), 1);
  EXPECT_NE(second.Output().find("Service failed on start: "), std::string::npos) << second.Output();
  EXPECT_EQ(first.Stop(SIGINT), 0);
}

// With a server-module class registered, the HTTP port of "config.ini" answers once the
// service has started; SIGTERM stops the syslog receiver, then the HTTP server, and exits 0.
TEST(ServiceProcess, WebServerRunsBetweenStartAndStop) {
  ORV_REQUIRE_DB(db);
  const int port = FreeUdpPort();
  const int www = FreeTcpPort();
  ServiceProcess service(ConfigFor(db, port, std::to_string(www)), ORV_WEB_SERVICE_BINARY);
  service.Start();
  ASSERT_TRUE(WaitFor([&] { return TcpPortListening(www); })) << service.Output();
  EXPECT_TRUE(UdpPortInUse(port));
  EXPECT_EQ(service.Stop(SIGTERM), 0) << service.Output();
  EXPECT_FALSE(UdpPortInUse(port));
  EXPECT_FALSE(TcpPortListening(www));
}

// A failed start makes no server module: the HTTP port never opens.
TEST(ServiceProcess, FailedStartLeavesNoHttpListener) {
  ORV_REQUIRE_DB(db);
  const int www = FreeTcpPort();
  ServiceProcess service("[General]\r\nSysLogPort=abc\r\nSQLHostName=" + db.HostPort() + "\r\nWWWPort=" +
                             std::to_string(www) + "\r\n",
                         ORV_WEB_SERVICE_BINARY);
  service.Start();
  EXPECT_EQ(service.WaitExit(), 1);
  EXPECT_FALSE(TcpPortListening(www));
}

// The program as shipped runs the report application's web server on WWWPort, serving the
// folders beside the program, from its start to its stop.
TEST(ServiceProcess, ShippedProgramServesItsWebPort) {
  ORV_REQUIRE_DB(db);
  const int port = FreeUdpPort();
  const int www = FreeTcpPort();
  ServiceProcess service(ConfigFor(db, port, std::to_string(www)));
  ASSERT_EQ(::mkdir(service.Folder().File("files").c_str(), 0755), 0);
  WriteFile(service.Folder().File("files/hello.txt"), "hello");
  service.Start();
  ASSERT_TRUE(WaitFor([&] { return TcpPortListening(www); })) << service.Output();
  const HttpReply reply = HttpRequest(static_cast<std::uint16_t>(www), "GET", "/files/hello.txt", {});
  EXPECT_EQ(reply.status, 200);
  EXPECT_EQ(reply.body, "hello");
  EXPECT_EQ(service.Stop(SIGTERM), 0) << service.Output();
  EXPECT_FALSE(TcpPortListening(www));
}

// A WWWPort that names no port fails the start with what is wrong, and nothing listens.
TEST(ServiceProcess, BadWWWPortFailsTheStart) {
  ORV_REQUIRE_DB(db);
  const std::pair<const char*, const char*> cases[] = {
      {"80x", "'80x' is not a valid integer value"}, {"70000", "'70000' is not a valid port number"}};
  for (const auto& [value, message] : cases) {
    const int port = FreeUdpPort();
    ServiceProcess service(ConfigFor(db, port, value));
    service.Start();
    EXPECT_EQ(service.WaitExit(), 1) << value;
    EXPECT_NE(service.Output().find(std::string("Service failed on start: ") + message), std::string::npos)
        << service.Output();
    EXPECT_FALSE(UdpPortInUse(port)) << value;
  }
}

TEST(ServiceProcess, InstallAndUninstallWriteAndRemoveTheUnit) {
  TempDir units;
  setenv("ORVANE_SYSTEMD_DIR", units.Path().c_str(), 1);
  const std::string unit = units.File("OrvaneMikrotikLogger.service");

  ServiceProcess service("");
  service.Start({"/INSTALL"});
  EXPECT_EQ(service.WaitExit(), 0);
  EXPECT_EQ(service.Output(), "Service installed successfully\n");
  const std::string text = ReadFile(unit);
  EXPECT_NE(text.find("Description=Orvane Mikrotik Logger\n"), std::string::npos) << text;
  EXPECT_NE(text.find("ExecStart=" + service.Folder().File("orvane-mikrotik-logger") + "\n"), std::string::npos) << text;
  EXPECT_NE(text.find("WantedBy=multi-user.target"), std::string::npos) << text;

  ServiceProcess silent("");
  silent.Start({"-uninstall", "-Silent"});
  EXPECT_EQ(silent.WaitExit(), 0);
  EXPECT_EQ(silent.Output(), "");
  EXPECT_FALSE(FileExists(unit));

  ServiceProcess silentInstall("");
  silentInstall.Start({"-install", "/SILENT"});
  EXPECT_EQ(silentInstall.WaitExit(), 0);
  EXPECT_EQ(silentInstall.Output(), "");
  EXPECT_TRUE(FileExists(unit));
  unsetenv("ORVANE_SYSTEMD_DIR");
}

}  // namespace
}  // namespace orv::test
