// HTTP in, exact replies out: request entry, end pages, limits, folders, purge and the
// module's start and stop, through the real server on a free port.
#include <dirent.h>
#include <gtest/gtest.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <filesystem>
#include <regex>
#include <span>

#include "ServerFixture.h"
#include "framework/server/Application.h"
#include "framework/server/OrvExtServer.h"
#include "framework/server/ServerTexts.h"
#include "framework/server/Session.h"
#include "framework/server/Sessions.h"
#include "framework/server/WebService.h"
#include "platform/rtti/FormReader.h"
#include "platform/runtime/MainLoop.h"
#include "platform/runtime/Paths.h"

namespace orv::test {
namespace {

TStrings Lines(std::span<const std::string_view> lines) {
  TStrings out;
  for (std::string_view l : lines) out.Add(std::string(l));
  return out;
}

std::string InvalidSessionPage(bool ajax) {
  const TStrings page = Lines(texts::kInvalidSessionTemplate);
  return EndPageScript(std::string(texts::kInvalidSessionMessage), "http://127.0.0.1/", "", &page,
                       ajax);
}

// Writes a file, making its folders first.
void Put(const std::string& path, const std::string& text) {
  std::filesystem::create_directories(std::filesystem::path(path).parent_path());
  WriteFile(path, text);
}

int CountEntries(const std::string& folder) {
  DIR* dir = ::opendir(folder.c_str());
  if (!dir) return -1;
  int n = 0;
  while (const dirent* e = ::readdir(dir))
    if (e->d_name[0] != '.') ++n;
  ::closedir(dir);
  return n;
}

bool Listening(std::uint16_t port) {
  int fd = ::socket(AF_INET, SOCK_STREAM, 0);
  sockaddr_in addr{};
  addr.sin_family = AF_INET;
  addr.sin_port = htons(port);
  addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  bool ok = ::connect(fd, reinterpret_cast<sockaddr*>(&addr), sizeof addr) == 0;
  ::close(fd);
  return ok;
}

// How many threads of this process carry `name`.
int ThreadsNamed(const std::string& name) {
  int n = 0;
  DIR* dir = ::opendir("/proc/self/task");
  while (const dirent* e = dir ? ::readdir(dir) : nullptr)
    if (e->d_name[0] != '.' &&
        ReadFile("/proc/self/task/" + std::string(e->d_name) + "/comm") == name + "\n")
      ++n;
  if (dir) ::closedir(dir);
  return n;
}

TEST(RequestEntry, EmptyPathOpensASessionEveryTime) {
  ServerFixture server;
  const std::string first = server.OpenSession();
  const std::string second = server.OpenSession();
  EXPECT_FALSE(first.empty());
  EXPECT_FALSE(second.empty());
  EXPECT_NE(first, second);
  EXPECT_EQ(server.Module().SessionManager()->Sessions().Count(), 2u);
  EXPECT_EQ(server.Module().Stats().CurrentSessions(), 2);
  // The first page of a session is the start page with its Ext path.
  HttpReply page = server.Get("/");
  EXPECT_NE(page.body.find("ext-6.2.0/ext-all.js"), std::string::npos);
}

TEST(RequestEntry, UnknownSessionGetsTheInvalidSessionPage) {
  ServerFixture server;
  HttpReply ajax = server.Post("/HandleEvent", "_S_ID=nosuchsession&IsEvent=1", true);
  EXPECT_EQ(ajax.status, 200);
  EXPECT_EQ(ajax.body, InvalidSessionPage(true));
  HttpReply page = server.Post("/HandleEvent", "_S_ID=nosuchsession", false);
  EXPECT_EQ(page.body, InvalidSessionPage(false));
  EXPECT_EQ(page.body.rfind("<script type=\"text/javascript\">var dc=window.document;", 0), 0u);
  // No id at all on a path other than the empty one: the same page.
  EXPECT_EQ(server.Post("/HandleEvent", "", true).body, InvalidSessionPage(true));
  EXPECT_EQ(server.Module().SessionManager()->Sessions().Count(), 0u);

  const std::regex line(server.Module().ModuleName() +
                        ": [0-9A-F]{8}: \\d\\d:\\d\\d:\\d\\d \\[CommandGet\\]:EOrvSessionException : "
                        "Invalid session or session Timeout\\.\r\n");
  const std::string log = server.LogText();
  EXPECT_EQ(std::distance(std::sregex_iterator(log.begin(), log.end(), line), std::sregex_iterator()), 3)
      << log;
}

TEST(RequestEntry, SessionIdInsidePostedValuesFindsTheSession) {
  ServerFixture server;
  const std::string id = server.OpenSession();
  HttpReply reply =
      server.Post("/Logout", "_fp_=Edit1%3Dx%26_S_ID%3D" + id + "%26Edit2%3Dy", true);
  EXPECT_EQ(reply.body, "window.close();");
  // Ids are compared exactly: another letter case names no session.
  std::string other = id;
  for (char& c : other) c = static_cast<char>(std::isupper(c) ? std::tolower(c) : std::toupper(c));
  EXPECT_EQ(server.Post("/Logout", "_S_ID=" + other, true).body, InvalidSessionPage(true));
}

TEST(RequestEntry, BlockedAddressGets401ButStillItsFiles) {
  ServerFixture server([](TTestServerModule& m) { m.BlockedIPList.Add("127.0.0.1"); });
  WriteFile(server.Module().FilesFolderPath() + "note.txt", "hello");
  HttpReply refused = server.Get("/");
  EXPECT_EQ(refused.status, 401);
  EXPECT_EQ(refused.body, "<html>Access denied 127.0.0.1.</html>");
  EXPECT_EQ(server.Module().SessionManager()->Sessions().Count(), 0u);
  HttpReply file = server.Get("/files/note.txt");
  EXPECT_EQ(file.status, 200);
  EXPECT_EQ(file.body, "hello");
}

TEST(RequestEntry, MaxSessionsGivesTheExceptionPage) {
  ServerFixture server([](TTestServerModule& m) { m.ServerLimits.MaxSessions = 1; });
  ASSERT_FALSE(server.OpenSession().empty());
  HttpReply reply = server.Get("/");
  const TStrings page = Lines(texts::kExceptionTemplate);
  EXPECT_EQ(reply.body, EndPageScript(std::string(texts::kTooManySessions), "http://127.0.0.1/", "",
                                      &page, false));
  EXPECT_EQ(server.Module().SessionManager()->Sessions().Count(), 1u);
  EXPECT_NE(server.LogText().find("[CommandGet]:Exception : Can not create more sessions\r\n"),
            std::string::npos);
}

TEST(RequestEntry, OnePerAddressReplacesTheOrdinarySession) {
  ServerFixture server([](TTestServerModule& m) { m.ServerLimits.SessionRestrict = srOnePerIP; });
  const std::string monitor = (server.Get("/server"), server.Module().SessionManager()->Sessions().Snapshot()[0]->SessionID());
  const std::string first = server.OpenSession();
  const std::string second = server.OpenSession();
  auto sessions = server.Module().SessionManager()->Sessions().Snapshot();
  ASSERT_EQ(sessions.size(), 2u);
  EXPECT_EQ(sessions[0]->SessionID(), monitor);
  EXPECT_TRUE(sessions[0]->IsMonitor);
  EXPECT_EQ(sessions[1]->SessionID(), second);
  EXPECT_NE(first, second);
}

TEST(RequestEntry, MonitorPathNeedsAllowWebMonitor) {
  ServerFixture server([](TTestServerModule& m) { m.AllowWebMonitor = false; });
  EXPECT_EQ(server.Get("/server").body, InvalidSessionPage(false));
}

TEST(Session, ParametersCookiesAndPathsOfTheFirstPage) {
  ServerFixture server([](TTestServerModule& m) {
    m.ServerLimits.SessionRestrict = srOnePerPC;
    m.ExtLocale = "de";
  });
  HttpReply reply = server.Get("/?a=1&b=x%20y&SCRIPT_NAME=/app/");
  auto sessions = server.Module().SessionManager()->Sessions().Snapshot();
  ASSERT_EQ(sessions.size(), 1u);
  TOrvWebSession& s = *sessions[0];
  ASSERT_NE(s.Application(), nullptr);
  EXPECT_EQ(s.Application()->ParamValue("a"), "1");
  EXPECT_EQ(s.Application()->ParamValue("b"), "x y");
  EXPECT_EQ(s.GetBasePath(), "/app/");
  EXPECT_EQ(s.ExtPath, "/app/ext-6.2.0");
  EXPECT_EQ(s.FLanguage, "de");
  // The one-session-per-browser cookie names the session...
  EXPECT_EQ(reply.Header("Set-Cookie"), "ORV_WEB_SESSION_ID=" + s.SessionID() + "; path=/");
  // ...and opening "/" again with it drops that session.
  const std::string old = s.SessionID();
  sessions.clear();
  server.Get("/", {{"Cookie", "ORV_WEB_SESSION_ID=" + old}});
  sessions = server.Module().SessionManager()->Sessions().Snapshot();
  ASSERT_EQ(sessions.size(), 1u);
  EXPECT_NE(sessions[0]->SessionID(), old);
}

TEST(Session, UnsafeScriptNameIsIgnored) {
  ServerFixture server;
  for (const char* name : {"//evil.example/", "/a\"b/", "/../x/", "javascript:x", "/a%3Cb/"}) {
    server.Get("/?SCRIPT_NAME=" + std::string(name));
  }
  for (const auto& s : server.Module().SessionManager()->Sessions().Snapshot()) {
    EXPECT_EQ(s->GetBasePath(), "") << s->ScriptName();
    EXPECT_EQ(s->ExtPath, "ext-6.2.0");
  }
}

TEST(Purge, IdleSessionAndItsCacheFolderGo) {
  ServerFixture server;
  const std::string idle = server.OpenSession();
  const std::string busy = server.OpenSession();
  TOrvWebSessions& sessions = server.Module().SessionManager()->Sessions();
  const std::string idleFolder = server.Module().ModuleCacheFolder() + idle + "/";
  WriteFile(idleFolder + "picture.png", "png");
  // A request holds `busy`: however old, it stays until the request ends.
  auto held = sessions.GetSession(busy, "");
  for (const auto& s : sessions.Snapshot()) s->ExpireIn(-1);
  TOrvWebSessionManager& manager = *server.Module().SessionManager();
  manager.WaitForPass(manager.Wake());
  ASSERT_EQ(sessions.Count(), 1u);
  EXPECT_EQ(sessions.Snapshot()[0]->SessionID(), busy);
  EXPECT_FALSE(FileExists(idleFolder));
  EXPECT_EQ(server.Module().Stats().CurrentSessions(), 1);

  sessions.ReleaseSession(held.get());
  held.reset();
  manager.WaitForPass(manager.Wake());
  EXPECT_EQ(sessions.Count(), 0u);
  EXPECT_EQ(server.Get("/Logout?_S_ID=" + busy).body.find("window.close"), std::string::npos);
}

// The main module may keep an idle session: asked on the purge thread, a positive answer
// keeps it that much longer; no answer, or a failing handler, lets it go.
TEST(Purge, OnSessionTimeoutMayKeepAnIdleSession) {
  ServerFixture server;
  const std::string kept = server.OpenSession();
  const std::string failing = server.OpenSession();
  std::atomic<int> extend{60000};
  std::atomic<int> asked{0};
  // Installed by a request of each session, so the purge thread sees it once that ends.
  auto install = [&](const std::string& id, bool fails) {
    auto session = server.Session(id);
    session->MainModule()->OnSessionTimeout = [&, fails](TOrvWebSession*, int& ms) {
      ++asked;
      if (fails) throw Exception("Handler failed");
      ms = extend;
    };
  };
  install(kept, false);
  install(failing, true);
  TOrvWebSessions& sessions = server.Module().SessionManager()->Sessions();
  TOrvWebSessionManager& manager = *server.Module().SessionManager();
  for (const auto& s : sessions.Snapshot()) s->ExpireIn(-1);
  manager.WaitForPass(manager.Wake());
  ASSERT_EQ(sessions.Count(), 1u);
  EXPECT_EQ(sessions.Snapshot()[0]->SessionID(), kept);
  EXPECT_EQ(asked, 2);
  EXPECT_NE(server.LogText().find("[TOrvWebSessionManager]:Handler failed\r\n"), std::string::npos);
  // Kept for another minute: the next pass does not even ask.
  manager.WaitForPass(manager.Wake());
  EXPECT_EQ(asked, 2);
  EXPECT_EQ(sessions.Count(), 1u);
  extend = 0;
  sessions.Snapshot()[0]->ExpireIn(-1);
  manager.WaitForPass(manager.Wake());
  EXPECT_EQ(asked, 3);
  EXPECT_EQ(sessions.Count(), 0u);
}

// While a server module runs, failures that reach the process's main loop go to its log.
TEST(ServerModule, UnhandledFailuresGoToItsLogWhileItRuns) {
  ServerFixture server;
  HandleLoopException(EConvertError("Loop failed"));
  EXPECT_NE(server.LogText().find("[]:EConvertError : Loop failed\r\n"), std::string::npos) << server.LogText();
  const std::string logged = server.LogText();
  server.Stop();
  HandleLoopException(EConvertError("After stop"));  // the event log's again
  EXPECT_EQ(server.LogText(), logged);
}

TEST(ServerModule, FoldersArePreparedAndEmptiedAtStartAndStop) {
  TempDir dir;
  const std::string program = ExtractFileName(ProgramFileName());
  const std::string module = program.substr(0, program.find('.'));
  const std::string cache = dir.Path() + "/cache/" + module + "/";
  Put(cache + "old/left.png", "x");
  Put(cache + "left.txt", "x");
  // A link in the cache is removed, never followed: what it points at stays.
  Put(dir.Path() + "/outside/keep.txt", "x");
  ASSERT_EQ(::symlink((dir.Path() + "/outside").c_str(), (cache + "link").c_str()), 0);
  TTestServerModule::Configure = [&](TTestServerModule& m) { m.SetStartPath(dir.Path()); };
  auto m = TOrvWebServerModule::CreateForService<TTestServerModule>(true);
  TTestServerModule::Configure = nullptr;
  // The purge thread names itself once it runs; give it the moment to start.
  EXPECT_TRUE(WaitFor([] { return ThreadsNamed(TOrvWebSessionManager::kPurgeThreadName) == 1; }));
  EXPECT_EQ(m->ModuleCacheFolder(), cache);
  EXPECT_EQ(m->TempFolderPath(), dir.Path() + "/temp/");
  EXPECT_EQ(m->FilesFolderPath(), dir.Path() + "/files/");
  EXPECT_EQ(m->ExtRootPath(), dir.Path() + "/ext-6.2.0/");
  EXPECT_EQ(CountEntries(cache), 0);
  EXPECT_TRUE(FileExists(dir.Path() + "/outside/keep.txt"));
  EXPECT_EQ(CountEntries(dir.Path() + "/temp"), 0);
  EXPECT_EQ(CountEntries(dir.Path() + "/files"), 0);
  WriteFile(cache + "during.png", "x");
  HttpRequest(m->BoundPort(), "GET", "/");  // a session with its own cache folder
  EXPECT_EQ(CountEntries(cache), 2);
  m.reset();
  EXPECT_EQ(CountEntries(cache), 0);
}

TEST(ServerModule, FailingOnCreateLeavesNoListenerOrThread) {
  TempDir dir;
  TTestServerModule::LastPortAtDestruction = 0;
  TTestServerModule::Configure = [&](TTestServerModule& m) {
    m.SetStartPath(dir.Path());
    m.OnCreate = [](TObject*) { throw EConvertError("bad port"); };
  };
  EXPECT_THROW(TOrvWebServerModule::CreateForService<TTestServerModule>(true), EConvertError);
  TTestServerModule::Configure = nullptr;
  // The server had started (OnCreate's failure does not stop that), and went with the module.
  ASSERT_NE(TTestServerModule::LastPortAtDestruction, 0);
  EXPECT_FALSE(Listening(TTestServerModule::LastPortAtDestruction));
  EXPECT_EQ(ThreadsNamed(TOrvWebSessionManager::kPurgeThreadName), 0);
}

TEST(ServerModule, SettersAndExtRoot) {
  TTestServerModule m(nullptr);
  m.SetFilesFolder("   ");
  EXPECT_EQ(m.FilesFolder(), "files/");
  m.SetFilesFolder(" shared ");
  EXPECT_EQ(m.FilesFolder(), "shared/");
  m.SetTempFolder("");
  EXPECT_EQ(m.TempFolder(), "temp/");
  struct Case {
    const char* root;
    const char* resolved;
  };
  const Case cases[] = {{"ext-x.y.z", "ext-6.2.0/"}, {"lib/EXT/", "lib/ext-6.2.0/"},
                        {"", "ext-6.2.0/"},          {"[ext]", "ext-6.2.0/"},
                        {"/opt/extjs", "/opt/extjs/"}};
  for (const Case& c : cases) {
    m.SetExtRoot(c.root);
    EXPECT_EQ(m.ResolvedExtRoot(), c.resolved) << c.root;
  }
}

// What the application's module resource sets reaches the module by name.
TEST(ServerModule, PublishedSettingsLoadFromResourceText) {
  TTestServerModule m(nullptr);
  ReadComponentText(m, R"(object ServerModule: TTestServerModule
  Port = 9000
  Title = 'Orvane Reports'
  ExtRoot = 'ext-x.y.z\'
  FilesFolder = 'shared'
  SuppressErrors = [errAjax]
  BlockedIPList.Strings = (
    '10.0.0.9')
  ServerLimits.MaxSessions = 5
  ServerLimits.SessionRestrict = srOnePerPC
  ServerMessages.InvalidSessionMessage = 'Gone.'
end)");
  EXPECT_EQ(m.Port, 9000);
  EXPECT_EQ(m.Title, "Orvane Reports");
  EXPECT_EQ(m.ResolvedExtRoot(), "ext-6.2.0/");
  EXPECT_EQ(m.FilesFolder(), "shared/");
  EXPECT_EQ(m.SuppressErrors, 1u << errAjax);
  EXPECT_EQ(m.BlockedIPList, TStrings{"10.0.0.9"});
  EXPECT_EQ(m.ServerLimits.MaxSessions, 5);
  EXPECT_EQ(m.ServerLimits.SessionRestrict, srOnePerPC);
  EXPECT_EQ(m.ServerMessages.InvalidSessionMessage, "Gone.");
}

// Once destruction has begun, a request gets no framework reply.
TEST(ServerModule, RequestDuringDestructionGetsNoFrameworkReply) {
  HttpReply during;
  {
    ServerFixture server;
    const std::uint16_t port = server.Port();
    server.Module().OnDestroy = [&](TObject*) { during = HttpRequest(port, "GET", "/"); };
  }
  EXPECT_EQ(during.status, 503);
  EXPECT_EQ(during.body, "");
}

// An ended session answers nothing more until the purge frees it.
TEST(Session, TerminatedSessionGetsNoReply) {
  ServerFixture server;
  const std::string id = server.OpenSession();
  auto session = server.Module().SessionManager()->Sessions().Snapshot()[0];
  session->Application()->TerminateSession("Bye.");
  HttpReply reply = server.Post("/Logout", "_S_ID=" + id, true);
  EXPECT_EQ(reply.status, 200);
  EXPECT_EQ(reply.body, "");
  EXPECT_EQ(session->FCustomEndMessage, "Bye.");
  EXPECT_EQ(server.Module().SessionManager()->Sessions().Count(), 1u);
}

// The service host creates the module after its start handler and frees it after stop.
TEST(ServiceHost, StartCreatesTheModuleAndStopFreesIt) {
  TempDir dir;
  TTestServerModule::Configure = [&](TTestServerModule& m) { m.SetStartPath(dir.Path()); };
  TOrvWebService service(nullptr);
  service.AssignServerModuleClass(&TOrvWebServerModule::CreateForService<TTestServerModule>);
  ASSERT_TRUE(service.DoStart());
  TTestServerModule::Configure = nullptr;
  ASSERT_NE(service.ServerModule(), nullptr);
  const std::uint16_t port = service.ServerModule()->BoundPort();
  EXPECT_EQ(HttpRequest(port, "GET", "/").status, 200);
  ASSERT_TRUE(service.DoStop());
  EXPECT_EQ(service.ServerModule(), nullptr);
  EXPECT_FALSE(Listening(port));
}

// The host runs the service's start handler before it makes the server module, and its
// stop handler while the module (and its HTTP port) still lives.
TEST(ServiceHost, HandlersRunAroundTheServerModule) {
  TempDir dir;
  TTestServerModule::Configure = [&](TTestServerModule& m) { m.SetStartPath(dir.Path()); };
  TOrvWebService service(nullptr);
  service.AssignServerModuleClass(&TOrvWebServerModule::CreateForService<TTestServerModule>);
  std::vector<std::string> order;
  std::uint16_t port = 0;
  service.OnStart = [&](TService*, bool&) {
    order.push_back(service.ServerModule() ? "start with module" : "start");
  };
  service.OnStop = [&](TService*, bool&) {
    port = service.ServerModule() ? service.ServerModule()->BoundPort() : 0;
    order.push_back(port != 0 && Listening(port) ? "stop while listening" : "stop");
  };
  ASSERT_TRUE(service.DoStart());
  TTestServerModule::Configure = nullptr;
  ASSERT_NE(service.ServerModule(), nullptr);
  EXPECT_EQ(RegisteredServerModule(), service.ServerModule());
  ASSERT_TRUE(service.DoStop());
  EXPECT_EQ(order, (std::vector<std::string>{"start", "stop while listening"}));
  EXPECT_FALSE(Listening(port));
  EXPECT_EQ(RegisteredServerModule(), nullptr);
}

// A start handler that says "not started", or raises, leaves no server module behind; so
// does a service with no server-module class.
TEST(ServiceHost, NoServerModuleWithoutAStart) {
  TempDir dir;
  TTestServerModule::Configure = [&](TTestServerModule& m) { m.SetStartPath(dir.Path()); };
  {
    TOrvWebService service(nullptr);
    service.AssignServerModuleClass(&TOrvWebServerModule::CreateForService<TTestServerModule>);
    service.OnStart = [](TService*, bool& started) { started = false; };
    EXPECT_FALSE(service.DoStart());
    EXPECT_EQ(service.ServerModule(), nullptr);
    EXPECT_EQ(ThreadsNamed(TOrvWebSessionManager::kPurgeThreadName), 0);
  }
  {
    TOrvWebService service(nullptr);
    service.AssignServerModuleClass(&TOrvWebServerModule::CreateForService<TTestServerModule>);
    service.OnStart = [](TService*, bool&) { throw EConvertError("bad config"); };
    EXPECT_THROW(service.DoStart(), EConvertError);
    EXPECT_EQ(service.ServerModule(), nullptr);
  }
  {
    TOrvWebService service(nullptr);
    EXPECT_TRUE(service.DoStart());
    EXPECT_EQ(service.ServerModule(), nullptr);
    EXPECT_TRUE(service.DoStop());
  }
  TTestServerModule::Configure = nullptr;
}

}  // namespace
}  // namespace orv::test
