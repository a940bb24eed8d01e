// A session's request turns over HTTP: "_seq_" order, the first request's main module, the
// dispatch of Home, HandleEvent and Logout, handler errors, the session's end, and reply
// compression.
#include <gtest/gtest.h>

#include "Inflate.h"

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <mutex>
#include <thread>

#include "ServerFixture.h"
#include "extbridge/core/ExtThread.h"
#include "extbridge/core/JSEncoding.h"
#include "framework/server/Application.h"
#include "framework/server/OrvExtServer.h"
#include "framework/server/ServerTexts.h"
#include "framework/server/Session.h"
#include "framework/server/Sessions.h"

namespace orv::test {
namespace {

// Installs the probe's event behaviour for one test.
class ProbeHandler {
 public:
  explicit ProbeHandler(std::function<void(const std::string&, const std::string&)> handler) {
    TTestMainForm::OnEvent = std::move(handler);
  }
  ~ProbeHandler() { TTestMainForm::OnEvent = nullptr; }
};

// One session with its main form, and events sent to the form's probe.
class SessionFixture {
 public:
  explicit SessionFixture(std::function<void(TTestServerModule&)> configure = {})
      : server(std::move(configure)), id(server.OpenSession()) {
    auto session = server.Session(id);
    auto* form = session && session->MainModule()
                     ? dynamic_cast<TTestMainForm*>(session->MainModule()->GetMainForm())
                     : nullptr;
    if (form) probe = form->ProbeName();
  }
  HttpReply Event(const std::string& evt, const std::string& seq = "",
                  const std::vector<std::pair<std::string, std::string>>& extra = {}) const {
    std::vector<std::pair<std::string, std::string>> headers = {
        {"Content-Type", "application/x-www-form-urlencoded"}, {"X-Requested-With", "XMLHttpRequest"}};
    headers.insert(headers.end(), extra.begin(), extra.end());
    std::string body = "_S_ID=" + id + "&IsEvent=1&Obj=" + probe + "&Evt=" + evt;
    if (!seq.empty()) body += "&_seq_=" + seq;
    return HttpRequest(server.Port(), "POST", "/HandleEvent", headers, body);
  }

  ServerFixture server;
  std::string id;
  std::string probe;
};

void WaitUntil(const std::function<bool()>& condition) {
  while (!condition()) std::this_thread::sleep_for(std::chrono::milliseconds(2));
}

TEST(RequestCycle, SequenceNumbersAreReadAsHexadecimal) {
  struct Case {
    const char* params;
    int seq;
  };
  const Case cases[] = {{"_seq_=3", 3},       {"a=1&_seq_=a", 10}, {"_SEQ_=1F", 31},
                        {"_seq_=xyz", -1},    {"_seq_=", -1},      {"Evt=click", -1},
                        {"_seq_=-1", -1},     {"", -1},            {"x=_seq_=4&_seq_=5", 5}};
  for (const Case& c : cases) {
    TExtRequest request;
    request.UnparsedParams = c.params;
    EXPECT_EQ(TOrvWebSession::ReadSequenceNumber(request), c.seq) << c.params;
  }
}

// The first request made the main module and Home the main form with its probe.
TEST(RequestCycle, FirstRequestCreatesTheMainModuleAndForm) {
  SessionFixture s;
  auto session = s.server.Session(s.id);
  ASSERT_NE(session, nullptr);
  ASSERT_NE(session->MainModule(), nullptr);
  EXPECT_EQ(session->Application()->MainModule, session->MainModule());
  EXPECT_NE(dynamic_cast<TTestMainModule*>(session->MainModule()), nullptr);
  EXPECT_FALSE(s.probe.empty());
  // The first page carries the session's client settings once, however often Home runs.
  HttpReply again = s.server.Get("/?_S_ID=" + s.id);
  const std::string setting = "_S_ID=" + ToJSLiteral("_S_ID=" + s.id) + ";";
  const std::size_t at = again.body.find(setting);
  ASSERT_NE(at, std::string::npos) << again.body;
  EXPECT_EQ(again.body.find(setting, at + 1), std::string::npos);
  EXPECT_NE(again.body.find("orvVars._extVer=\"6.2.0\";"), std::string::npos);
}

// The first page's parameters are decoded before they are split: an encoded "&" splits.
TEST(RequestCycle, FirstPageParametersAreDecodedThenSplit) {
  ServerFixture server;
  const std::string id = server.OpenSession("?a=1%26b%3D2&c=x%20y");
  auto session = server.Session(id);
  ASSERT_NE(session, nullptr);
  EXPECT_EQ(session->Application()->Params, (TStrings{"a=1", "b=2", "c=x y"}));
}

// A reload of a live session starts it over with a new main module and main form.
TEST(RequestCycle, ReloadStartsTheSessionOver) {
  SessionFixture s;
  auto session = s.server.Session(s.id);
  TTestMainForm* before = dynamic_cast<TTestMainForm*>(session->MainModule()->GetMainForm());
  ASSERT_NE(before, nullptr);
  const std::string oldProbe = s.probe;
  s.server.Get("/?_S_ID=" + s.id);
  session = s.server.Session(s.id);
  auto* after = dynamic_cast<TTestMainForm*>(session->MainModule()->GetMainForm());
  ASSERT_NE(after, nullptr);
  EXPECT_EQ(session->MainModule()->Forms().size(), 1u);
  EXPECT_NE(after->ProbeName(), oldProbe);
}

TEST(RequestCycle, WithoutMainModuleClassTheExceptionPageIsSent) {
  ServerFixture server([](TTestServerModule& m) {
    m.OnBeforeInit = [&m](TObject*) { m.MainModuleClass = nullptr; };
  });
  HttpReply reply = server.Get("/");
  const TStrings page = [] {
    TStrings out;
    for (std::string_view l : texts::kExceptionTemplate) out.Add(std::string(l));
    return out;
  }();
  EXPECT_EQ(reply.body, EndPageScript("OrvServerInstance.MainModuleClass=nil!!!", "http://127.0.0.1/", "",
                                      &page, false));
  // The application object made before the failure stays with the session.
  auto sessions = server.Module().SessionManager()->Sessions().Snapshot();
  ASSERT_EQ(sessions.size(), 1u);
  EXPECT_NE(sessions[0]->Application(), nullptr);
}

// Sent as 0, 1, 3, 2: the 3 waits (outside the lock) until the 2 has run.
TEST(RequestCycle, RequestsRunInSequenceOrder) {
  SessionFixture s;
  SharedEntries log;
  ProbeHandler handler([&](const std::string& evt, const std::string& seq) { log.Add(evt + seq); });
  auto session = s.server.Session(s.id);
  EXPECT_EQ(s.Event("click", "0").status, 200);
  EXPECT_EQ(s.Event("click", "1").status, 200);
  EXPECT_EQ(session->LastSequence(), 1);
  std::thread ahead([&] { s.Event("click", "3"); });
  WaitUntil([&] { return session->WaitingRequests() == 1; });
  EXPECT_EQ(log.Entries().size(), 2u);  // the 3 has not run
  s.Event("click", "2");
  ahead.join();
  EXPECT_EQ(log.Entries(), (std::vector<std::string>{"click0", "click1", "click2", "click3"}));
  EXPECT_EQ(session->LastSequence(), 3);
  // An old number runs at once and leaves the last one as it is; so does none at all.
  s.Event("again", "1");
  s.Event("free");
  EXPECT_EQ(log.Entries().back(), "free");
  EXPECT_EQ(session->LastSequence(), 3);
  EXPECT_EQ(session->WaitingRequests(), 0);
}

// A request whose predecessor never comes runs alone after the sole-request wait.
TEST(RequestCycle, LoneRequestAheadOfItsTurnRunsAfterTheWait) {
  SessionFixture s([](TTestServerModule& m) { m.RequestWaits.SoleRequest = std::chrono::milliseconds(100); });
  SharedEntries log;
  ProbeHandler handler([&](const std::string& evt, const std::string& seq) { log.Add(evt + seq); });
  s.Event("click", "0");
  s.Event("click", "1");
  EXPECT_EQ(s.Event("click", "9").status, 200);
  EXPECT_EQ(log.Entries(), (std::vector<std::string>{"click0", "click1", "click9"}));
  EXPECT_EQ(s.server.Session(s.id)->LastSequence(), 9);
}

// With others waiting too, the ajax time-out bounds the wait.
TEST(RequestCycle, WaitingRequestsRunAfterTheAjaxTimeout) {
  SessionFixture s([](TTestServerModule& m) { m.AjaxTimeout = 200; });
  SharedEntries log;
  ProbeHandler handler([&](const std::string& evt, const std::string& seq) { log.Add(evt + seq); });
  std::thread a([&] { s.Event("click", "7"); });
  std::thread b([&] { s.Event("click", "8"); });
  a.join();
  b.join();
  EXPECT_EQ(log.Entries().size(), 2u);
  EXPECT_EQ(s.server.Session(s.id)->LastSequence(), 8);
}

TEST(RequestCycle, HandlerExceptionBecomesAnAlertAfterThePartialReply) {
  SessionFixture s;
  ProbeHandler handler([](const std::string& evt, const std::string&) {
    CurrentThread().Response += "partial();";
    if (evt == "plain") throw Exception("Boom");
    if (evt == "quoted") throw Exception("Say \"</script>\" /*x*/.");
  });
  EXPECT_EQ(s.Event("plain").body, "try{partial();}finally{alert(\"Boom.\");}");
  HttpReply quoted = s.Event("quoted");
  EXPECT_EQ(quoted.body, "try{partial();}finally{alert(" + ToJSLiteral("Say \"</script>\" /*x*/.") + ");}");
  // The session stays usable; a silent abort reports nothing.
  EXPECT_EQ(s.Event("fine").body, "partial();");
  ProbeHandler aborting([](const std::string&, const std::string&) { throw EAbort("quiet"); });
  EXPECT_EQ(s.Event("abort").body, "");
  EXPECT_NE(s.server.LogText().find("Exception : Boom\r\n"), std::string::npos);
}

TEST(RequestCycle, OnExceptionMayHandleTheError) {
  SessionFixture s([](TTestServerModule& m) {
    m.OnException = [](TComponent*, const std::exception* e, bool& handled) {
      handled = std::string(e->what()) == "handled";
      if (!handled) throw Exception("Replaced message");
    };
  });
  ProbeHandler handler([](const std::string& evt, const std::string&) { throw Exception(evt); });
  EXPECT_EQ(s.Event("handled").body, "");
  EXPECT_EQ(s.Event("other").body, "try{}finally{alert(\"Replaced message.\");}");
}

// Every reply ends with each form of the session writing what changed; data requests of
// bound controls carry their data alone.
TEST(RequestCycle, FormsFlushTheirChangesIntoEveryReply) {
  SessionFixture s;
  struct Hooks {
    ~Hooks() {
      TTestMainForm::OnRenderPending = nullptr;
      TTestMainForm::OnAfterRenderPending = nullptr;
    }
  } hooks;
  std::atomic<int> renderEnds{0};
  TTestMainForm::OnRenderPending = [] {
    if (CurrentThread().GetQuery("Evt") == "broken") throw Exception("Render failed");
    CurrentThread().Response += "flushed();";
  };
  TTestMainForm::OnAfterRenderPending = [&] { ++renderEnds; };
  ProbeHandler handler([](const std::string&, const std::string&) { CurrentThread().Response += "event();"; });
  EXPECT_EQ(s.Event("click").body, "event();flushed();");
  EXPECT_EQ(renderEnds, 1);
  // A failing form is reported as a handler's error is; the forms still hear the end.
  EXPECT_EQ(s.Event("broken").body, "try{event();}finally{alert(\"Render failed.\");}");
  EXPECT_EQ(renderEnds, 2);
  EXPECT_EQ(s.Event("data").body, "event();");
  EXPECT_EQ(renderEnds, 2);
  // The next event renders again: a data request does not stick to the session.
  EXPECT_EQ(s.Event("click").body, "event();flushed();");
}

// A session's cache: new sub-folders of random names, and URLs of the files that exist.
TEST(RequestCycle, SessionCacheSubfoldersAndFileUrls) {
  SessionFixture s;
  std::string first, second, before, after, unnamed;
  ProbeHandler handler([&](const std::string&, const std::string&) {
    TOrvWebServerModule& m = *OrvServerInstance();
    first = m.NewSessionSubfolder();
    second = m.NewSessionSubfolder();
    before = m.SessionCacheFileUrl("pic", "png");
    WriteFile(m.SessionCacheFolder() + "pic.png", "png bytes");
    after = m.SessionCacheFileUrl("pic", "png");
    unnamed = m.SessionCacheFileUrl("", "png");
  });
  ASSERT_EQ(s.Event("click").status, 200);
  const std::string folder = s.server.Module().ModuleCacheFolder() + s.id + "/";
  for (const std::string& sub : {first, second}) {
    ASSERT_EQ(sub.compare(0, folder.size(), folder), 0) << sub;
    const std::string name = sub.substr(folder.size());
    EXPECT_EQ(name.size(), 20u) << name;  // 4 letters, "yymmddhhnnsszzz" and "/"
    EXPECT_EQ(name.find_first_not_of("ABCDEFGHIJKLMNOPQRSTUVWXYZ"), 4u) << name;
    EXPECT_TRUE(FileExists(sub)) << sub;
  }
  EXPECT_NE(first, second);
  EXPECT_EQ(before, "");
  EXPECT_EQ(unnamed, "");
  EXPECT_EQ(after, "cache/" + s.server.Module().ModuleName() + "/" + s.id + "/pic.png");
  EXPECT_EQ(s.server.Get("/" + after).body, "png bytes");
}

// Late events of objects the session no longer knows are dropped; others are reported.
TEST(RequestCycle, EventsOfUnknownObjects) {
  SessionFixture s;
  auto post = [&](const std::string& body) {
    return s.server.Post("/HandleEvent", "_S_ID=" + s.id + "&IsEvent=1&" + body, true).body;
  };
  EXPECT_EQ(post("Obj=O99&Evt=close"), "");
  EXPECT_EQ(post("Obj=O99&Evt=click&_a_=1"), "");
  EXPECT_NE(post("Obj=O99&Evt=click").find("O99 not found in session list"), std::string::npos);
}

TEST(RequestCycle, LogoutClosesTheWindowAndThePurgeDropsTheSession) {
  SessionFixture s;
  EXPECT_EQ(s.server.Post("/Logout", "_S_ID=" + s.id, true).body, "window.close();");
  TOrvWebSessionManager& manager = *s.server.Module().SessionManager();
  manager.WaitForPass(manager.Wake());
  EXPECT_EQ(s.server.Session(s.id), nullptr);
}

// Ending the session from a handler sends the end page and frees the session's modules;
// later requests get no reply.
TEST(RequestCycle, TerminatedSessionEndsWithTheEndPage) {
  SessionFixture s;
  ProbeHandler handler([](const std::string&, const std::string&) {
    OrvApplication()->TerminateSession("Bye <now>");
  });
  const TStrings page = [] {
    TStrings out;
    for (std::string_view l : texts::kInvalidSessionTemplate) out.Add(std::string(l));
    return out;
  }();
  EXPECT_EQ(s.Event("click").body, EndPageScript("Bye <now>", "http://127.0.0.1/", "", &page, true));
  auto session = s.server.Session(s.id);
  ASSERT_NE(session, nullptr);
  EXPECT_EQ(session->Application(), nullptr);
  EXPECT_EQ(session->MainModule(), nullptr);
  EXPECT_EQ(s.Event("click").body, "");
}

// Freeing the main form ends the session with the request that freed it.
TEST(RequestCycle, ClosingTheMainFormEndsTheSession) {
  SessionFixture s;
  ProbeHandler handler([](const std::string&, const std::string&) {
    delete CurrentSession()->MainModule()->GetMainForm();
  });
  const TStrings page = [] {
    TStrings out;
    for (std::string_view l : texts::kInvalidSessionTemplate) out.Add(std::string(l));
    return out;
  }();
  EXPECT_EQ(s.Event("click").body,
            EndPageScript(std::string(texts::kTerminateMessage), "http://127.0.0.1/", "", &page, true));
  EXPECT_TRUE(s.server.Session(s.id)->IsTerminated());
}

// With MaxRequests 1 and two sessions' requests running, a third session's request waits
// until one of them ends.
TEST(RequestCycle, MaxRequestsHoldsBackFurtherRequests) {
  ServerFixture server([](TTestServerModule& m) {
    m.ServerLimits.MaxRequests = 1;
    m.RequestWaits.Slot = std::chrono::milliseconds(1);
  });
  std::vector<std::string> ids, probes;
  for (int i = 0; i < 3; ++i) {
    ids.push_back(server.OpenSession());
    auto* form = dynamic_cast<TTestMainForm*>(server.Session(ids.back())->MainModule()->GetMainForm());
    ASSERT_NE(form, nullptr);
    probes.push_back(form->ProbeName());
  }
  std::mutex lock;  // guards release
  std::condition_variable released;
  bool release = false;
  std::atomic<int> running{0};
  SharedEntries log;
  ProbeHandler handler([&](const std::string& evt, const std::string&) {
    log.Add(evt);
    if (evt != "hold") return;
    ++running;
    std::unique_lock<std::mutex> guard(lock);
    released.wait(guard, [&] { return release; });
  });
  auto event = [&](int i, const std::string& evt) {
    return server.Post("/HandleEvent", "_S_ID=" + ids[i] + "&IsEvent=1&Obj=" + probes[i] + "&Evt=" + evt, true);
  };
  std::thread first([&] { event(0, "hold"); });
  std::thread second([&] { event(1, "hold"); });
  WaitUntil([&] { return running == 2; });
  std::thread third([&] { event(2, "third"); });
  // The third is admitted only once the count is back to MaxRequests.
  WaitUntil([&] { return server.Module().Stats().CurrentRequests() == 2; });
  std::this_thread::sleep_for(std::chrono::milliseconds(50));
  EXPECT_EQ(log.Entries().size(), 2u);
  {
    std::lock_guard<std::mutex> guard(lock);
    release = true;
  }
  released.notify_all();
  first.join();
  second.join();
  third.join();
  EXPECT_EQ(log.Entries().back(), "third");
  EXPECT_EQ(server.Module().Stats().CurrentRequests(), 0);
}

// An event for a session whose main module has no main form ends the session with the
// exception template.
TEST(RequestCycle, EventWithoutMainFormEndsTheSession) {
  ServerFixture server([](TTestServerModule& m) {
    m.OnBeforeInit = [&m](TObject*) { m.MainFormClass = nullptr; };
  });
  const std::string id = server.OpenSession();
  ASSERT_NE(server.Session(id)->MainModule(), nullptr);
  const TStrings page = [] {
    TStrings out;
    for (std::string_view l : texts::kExceptionTemplate) out.Add(std::string(l));
    return out;
  }();
  EXPECT_EQ(server.Post("/HandleEvent", "_S_ID=" + id + "&IsEvent=1&Obj=O1&Evt=click", true).body,
            EndPageScript(std::string(texts::kInvalidSessionMessage), "http://127.0.0.1/", "", &page, true));
  EXPECT_TRUE(server.Session(id)->IsTerminated());
}

// Only replies longer than MinTextSize characters are compressed, as the client asks.
TEST(RequestCycle, RepliesAboveTheThresholdAreCompressed) {
  SessionFixture s;
  ProbeHandler handler([](const std::string& evt, const std::string&) {
    CurrentThread().Response = std::string(std::stoul(evt), 'x');
  });
  struct Case {
    const char* accept;
    std::size_t length;
    const char* encoding;
  };
  const Case cases[] = {{"gzip, deflate", 512, ""},  {"gzip, deflate", 513, "gzip"},
                        {"deflate", 512, ""},        {"deflate", 513, "deflate"},
                        {"identity", 513, ""},       {"", 4000, ""},
                        {"GZIP", 513, "gzip"}};
  for (const Case& c : cases) {
    HttpReply reply = s.Event(std::to_string(c.length), "", {{"Accept-Encoding", c.accept}});
    const std::string expected(c.length, 'x');
    EXPECT_EQ(reply.Header("Content-Encoding"), c.encoding) << c.accept << " " << c.length;
    if (std::string(c.encoding).empty()) {
      EXPECT_EQ(reply.body, expected);
    } else {
      ASSERT_GE(reply.body.size(), 2u);
      // gzip's magic bytes, or zlib's deflate header.
      if (std::string(c.encoding) == "gzip")
        EXPECT_EQ(reply.body.substr(0, 2), "\x1f\x8b");
      else
        EXPECT_EQ(static_cast<unsigned char>(reply.body[0]) & 0x0f, 8);
      EXPECT_EQ(Inflate(reply.body), expected);
    }
  }
}

}  // namespace
}  // namespace orv::test
