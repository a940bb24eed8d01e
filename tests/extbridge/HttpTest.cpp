// HTTP in, exact replies out: the start page, events, errors and static files, through the
// real server on a free port.
#include <gtest/gtest.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <filesystem>
#include <thread>
#include <fstream>

#include "HttpClient.h"
#include "TestSession.h"
#include "platform/web/UrlCoding.h"

namespace orv::test {
namespace {

namespace fs = std::filesystem;

void WriteFile(const fs::path& p, const std::string& text) {
  fs::create_directories(p.parent_path());
  std::ofstream(p, std::ios::binary) << text;
}

class Http : public ::testing::Test {
 protected:
  void SetUp() override {
    base = fs::temp_directory_path() /
           ("orv-http-" + std::to_string(::getpid()) + "-" +
            ::testing::UnitTest::GetInstance()->current_test_info()->name());
    root = base / "web";
    WriteFile(root / "ext-6.2.0" / "ext-all.js", "var ext=1;");
    WriteFile(root / "a.RTF", "rtf");
    WriteFile(root / "a.xyz", "xyz");
    WriteFile(root / "config.ini", "[General]\nSQLPassword=S3CR3T");
    WriteFile(root / "sub" / "debuglog.txt", "S3CR3T");
    WriteFile(root / "log" / "today.txt", "S3CR3T");
    WriteFile(base / "outside" / "secret.txt", "S3CR3T");
    fs::create_directory_symlink(base / "outside", root / "link");

    app = std::make_unique<TIdExtApplication>("Orvane Test", TestSessionClass(), 0, 0, 0);
    TIdExtHTTPServer& server = app->Server();
    server.BindAddress = "127.0.0.1";
    server.WebRoot = root.string();
    server.ProtectedPaths = {"config.ini", "debuglog.txt", (root / "log").string()};
    server.SetActive(true);
    port = server.BoundPort();
  }
  void TearDown() override {
    app.reset();
    fs::remove_all(base);
  }

  // Opens a session with the start page and returns its cookie header value.
  std::string OpenSession(HttpReply* page = nullptr) {
    HttpReply reply = HttpRequest(port, "GET", "/");
    if (page) *page = reply;
    std::string cookie = reply.Header("Set-Cookie");
    return cookie.substr(0, cookie.find(';'));
  }

  HttpReply Event(const std::string& cookie, const std::string& body) {
    return HttpRequest(port, "POST", "/HandleEvent",
                       {{"Cookie", cookie},
                        {"X-Requested-With", "XMLHttpRequest"},
                        {"Content-Type", "application/x-www-form-urlencoded; charset=UTF-8"}},
                       body);
  }

  fs::path base, root;
  std::unique_ptr<TIdExtApplication> app;
  std::uint16_t port = 0;
};

TEST_F(Http, StartPageDeclaresTheSessionsObjects) {
  HttpReply page;
  std::string cookie = OpenSession(&page);
  EXPECT_EQ(page.status, 200);
  EXPECT_EQ(cookie.substr(0, 16), "IDHTTPSESSIONID=");
  EXPECT_EQ(page.Header("Content-Type"), "text/html; charset=utf-8");
  EXPECT_EQ(page.body.substr(0, 14), "<?xml version=");
  EXPECT_NE(page.body.find("<title>Orvane Test</title>"), std::string::npos);
  EXPECT_NE(page.body.find("<script src=\"/ext-6.2.0/ext-all.js\"></script>"), std::string::npos);
  const std::string script =
      " O2=new Ext.Button({text:\"Click me\",id:\"testButton\",testValue:\"a&b=c%d+e\\\"f\\x2F*g*\\x2F"
      " \xC3\xA4\xE2\x82\xAC\"}); O0=new Ext.Window({title:\"Bridge test\",width:360,height:200,"
      "items:[O2]});O0.nm=\"O0\";O2.nm=\"O2\";O2.on(\"click\",function(P0){return "
      "Ext.Ajax.request({url:\"/HandleEvent\",params:\"Ajax=1&IsEvent=1&Obj=O2&Evt=click&This=\"+"
      "encodeURIComponent(P0.nm)+\"&V=\"+encodeURIComponent(P0.testValue)+\"\",success:"
      "AjaxSuccess,failure:AjaxFailure,async:false,obj:O2,e:\"click\"});});O0.show();});\r\n";
  EXPECT_NE(page.body.find(script), std::string::npos) << page.body;
}

TEST_F(Http, EventRunsTheHandlerAndRepliesWithItsScript) {
  std::string cookie = OpenSession();
  HttpReply reply = Event(cookie, "Ajax=1&IsEvent=1&Obj=O2&Evt=click&This=O2&V=" +
                                      PercentEncode(kTestClickValue));
  EXPECT_EQ(reply.status, 200);
  EXPECT_EQ(reply.body,
            "O0.setTitle(\"Clicked: a&b=c%d+e\\\"f\\x2F*g*\\x2F \xC3\xA4\xE2\x82\xAC\");");
  EXPECT_EQ(reply.Header("Set-Cookie"), "");  // the same session

  // Case-insensitive operation names; IsEvent other than 1 is ignored.
  HttpReply lower = HttpRequest(port, "GET", "/handleevent?IsEvent=0", {{"Cookie", cookie}});
  EXPECT_EQ(lower.status, 200);
  EXPECT_EQ(lower.body.find("setTitle"), std::string::npos);
}

TEST_F(Http, UnknownObjectAndFailingOperationGiveErrorBoxes) {
  std::string cookie = OpenSession();
  HttpReply reply = Event(cookie, "Ajax=1&IsEvent=1&Obj=O77&Evt=click");
  EXPECT_EQ(reply.body,
            "Ext.Msg.show({title:\"Error\",msg:\"Object O77 not found in session list. It could "
            "be timed out, refresh page and try again\\x3Cbr/\\x3EMethod: HandleEvent\","
            "icon:Ext.Msg.ERROR,buttons:Ext.Msg.OK});");
  EXPECT_EQ(Event(cookie, "IsEvent=1&Obj=O77&Evt=data").body, "[]");

  HttpReply fail = HttpRequest(port, "GET", "/Fail?x=%01y",
                               {{"Cookie", cookie}, {"X-Requested-With", "XMLHttpRequest"}});
  EXPECT_EQ(fail.body,
            "Ext.Msg.show({title:\"Error\",msg:\"Planned \\\"failure\\\" \\x3C/script\\x3E\\x3Cbr/"
            "\\x3EMethod: Fail\\x3Cbr/\\x3EParams: x=%01y\",icon:Ext.Msg.ERROR,buttons:Ext.Msg.OK});");
}

TEST_F(Http, StaticFiles) {
  HttpReply js = HttpRequest(port, "GET", "/ext-6.2.0/ext-all.js");
  EXPECT_EQ(js.status, 200);
  EXPECT_EQ(js.body, "var ext=1;");
  EXPECT_EQ(js.Header("Content-Type"), "text/javascript");
  std::string modified = js.Header("Last-Modified");
  ASSERT_FALSE(modified.empty());

  HttpReply again = HttpRequest(port, "GET", "/ext-6.2.0/ext-all.js", {{"If-Modified-Since", modified}});
  EXPECT_EQ(again.status, 304);
  EXPECT_EQ(again.body, "");
  HttpReply older = HttpRequest(port, "GET", "/ext-6.2.0/ext-all.js",
                                {{"If-Modified-Since", "Sun, 06 Nov 1994 08:49:37 GMT"}});
  EXPECT_EQ(older.status, 200);

  EXPECT_EQ(HttpRequest(port, "GET", "/a.RTF").Header("Content-Type"), "text/richtext");
  EXPECT_EQ(HttpRequest(port, "GET", "/a.xyz").Header("Content-Type"), "text/html");

  const std::vector<std::pair<std::string, std::string>> ajax = {{"X-Requested-With", "XMLHttpRequest"}};
  HttpReply missing = HttpRequest(port, "GET", "/missing.png", ajax);
  EXPECT_EQ(missing.status, 404);
  EXPECT_EQ(missing.body, "alert(\"Method: 'missing.png' not found\");");
  // A page request wraps the same script into the start page.
  HttpReply page = HttpRequest(port, "GET", "/missing.png");
  EXPECT_EQ(page.status, 404);
  EXPECT_NE(page.body.find("alert(\"Method: 'missing.png' not found\");});"), std::string::npos);
}

TEST_F(Http, RefusedPaths) {
  const char* paths[] = {
      "/../outside/secret.txt",   "/%2e%2e/outside/secret.txt", "/ext-6.2.0/../../outside/secret.txt",
      "/link/secret.txt",         "/config.ini",                "/CONFIG.INI",
      "/sub/debuglog.txt",        "/log/today.txt",             "/a.RTF%00.js",
      "/sub%2f..%2f..%2foutside/secret.txt", "/sub%5C..%5Cconfig.ini",
  };
  for (const char* path : paths) {
    HttpReply reply = HttpRequest(port, "GET", path, {{"Document-Root", base.string()}});
    EXPECT_EQ(reply.status, 404) << path;
    EXPECT_EQ(reply.body.find("S3CR3T"), std::string::npos) << path;
  }
}

// Requests of one session run one at a time, while other sessions go on in parallel.
TEST_F(Http, ConcurrentRequests) {
  std::string shared = OpenSession();
  std::vector<std::thread> clients;
  std::atomic<int> good{0};
  for (int t = 0; t < 8; ++t) {
    clients.emplace_back([&, t] {
      std::string cookie = t % 2 ? shared : OpenSession();
      for (int i = 0; i < 10; ++i) {
        std::string value = "v" + std::to_string(t) + "-" + std::to_string(i);
        HttpReply reply = Event(cookie, "IsEvent=1&Obj=O2&Evt=click&This=O2&V=" + value);
        if (reply.body == "O0.setTitle(\"Clicked: " + value + "\");") ++good;
      }
    });
  }
  for (auto& c : clients) c.join();
  EXPECT_EQ(good, 80);
  EXPECT_EQ(app->Server().SessionList().Count(), 5u);
}

TEST_F(Http, MalformedRequestGetsBadRequest) {
  EXPECT_EQ(RawExchange(port, "NONSENSE\r\n\r\n").substr(0, 12), "HTTP/1.1 400");
  EXPECT_EQ(HttpRequest(port, "GET", "/").status, 200);  // the server goes on
}

TEST_F(Http, ConnectionsOverTheLimitAreRefused) {
  app->Server().SetActive(false);
  app->Server().MaxConnections = 1;
  app->Server().SetActive(true);
  port = app->Server().BoundPort();
  {
    IdleConnection holder(port);
    // Connections are accepted in order, so the holder has the only slot.
    EXPECT_EQ(HttpRequest(port, "GET", "/a.xyz").status, 503);
  }
  // The slot frees once the server has seen the holder close.
  HttpReply served;
  for (int attempt = 0; attempt < 200 && served.status != 200; ++attempt) {
    if (attempt) std::this_thread::sleep_for(std::chrono::milliseconds(10));
    served = HttpRequest(port, "GET", "/a.xyz");
  }
  EXPECT_EQ(served.status, 200);
}

TEST_F(Http, LogoutEndsTheSession) {
  std::string cookie = OpenSession();
  EXPECT_EQ(app->Server().SessionList().Count(), 1u);
  HttpReply reply = HttpRequest(port, "GET", "/Logout",
                                {{"Cookie", cookie}, {"X-Requested-With", "XMLHttpRequest"}});
  EXPECT_EQ(reply.body, "window.close();");
  app->Server().SessionList().PurgeStale(0);
  EXPECT_EQ(app->Server().SessionList().Count(), 0u);
  // The old cookie no longer names a session: a new one starts.
  EXPECT_NE(HttpRequest(port, "GET", "/", {{"Cookie", cookie}}).Header("Set-Cookie"), "");
}

}  // namespace
}  // namespace orv::test
