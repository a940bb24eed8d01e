// The session list: id format and uniqueness, lookups by address, and creation, lookup,
// removal and purge running at once (run under ThreadSanitizer).
#include <gtest/gtest.h>

#include <atomic>
#include <set>
#include <thread>

#include "ServerFixture.h"
#include "framework/server/Session.h"
#include "framework/server/Sessions.h"
#include "platform/text/Text.h"

namespace orv::test {
namespace {

constexpr std::string_view kAllowed = "qwertzuiopasdfghjklyxcvbnmQWERTZUIOPASDFGHJKLYXCVBNM123456789";

bool WellFormedId(const std::string& id) {
  return id.size() == TOrvWebSessions::kSessionIdLength &&
         id.find_first_not_of(kAllowed) == std::string::npos;
}

TEST(SessionIds, FormatAndSpread) {
  std::set<char> seen;
  for (int i = 0; i < 2000; ++i) {
    const std::string id = TOrvWebSessions::RandomSessionId(TOrvWebSessions::kSessionIdLength);
    ASSERT_TRUE(WellFormedId(id)) << id;
    seen.insert(id.begin(), id.end());
  }
  EXPECT_EQ(seen.size(), kAllowed.size());  // every character of the alphabet but '0' occurs
}

TEST(SessionIds, UniqueUnderConcurrentCreationOverHttp) {
  ServerFixture server;
  std::vector<std::thread> clients;
  std::atomic<int> failures{0};
  for (int t = 0; t < 8; ++t)
    clients.emplace_back([&] {
      for (int i = 0; i < 20; ++i)
        if (server.Get("/").status != 200) ++failures;
    });
  for (auto& c : clients) c.join();
  EXPECT_EQ(failures, 0);
  std::set<std::string> ids;
  for (const auto& s : server.Module().SessionManager()->Sessions().Snapshot()) {
    EXPECT_TRUE(WellFormedId(s->SessionID())) << s->SessionID();
    ids.insert(LowerCase(s->SessionID()));
  }
  EXPECT_EQ(ids.size(), 160u);
  EXPECT_EQ(server.Module().Stats().PeakSessions(), 160);
}

TEST(SessionList, LookupByAddressAndRemoval) {
  ServerFixture server;
  TOrvWebSessions& list = server.Module().SessionManager()->Sessions();
  auto a = list.CreateUniqueSession("10.0.0.1");
  auto b = list.CreateUniqueSession("10.0.0.2");
  list.ReleaseSession(a.get());
  list.ReleaseSession(b.get());
  EXPECT_EQ(list.GetSession(a->SessionID(), "10.0.0.2"), nullptr);
  auto found = list.GetSession(a->SessionID(), "10.0.0.1");
  EXPECT_EQ(found, a);
  list.ReleaseSession(found.get());
  found.reset();

  // Removal takes a session out of the list at once; one a request still holds is freed
  // when that request lets it go.
  std::weak_ptr<TOrvWebSession> watch = b;
  auto held = list.GetSession(b->SessionID(), "");
  b.reset();
  list.DeleteById(UpperCase(held->SessionID()));
  EXPECT_EQ(list.Count(), 1u);
  EXPECT_FALSE(watch.expired());
  list.ReleaseSession(held.get());
  held.reset();
  EXPECT_TRUE(watch.expired());

  list.DeleteByRemoteIP("  ");
  EXPECT_EQ(list.Count(), 1u);
  a.reset();
  list.DeleteByRemoteIP("10.0.0.1");
  EXPECT_EQ(list.Count(), 0u);
  EXPECT_EQ(server.Module().Stats().CurrentSessions(), 0);
}

TEST(SessionList, CreationLookupRemovalAndPurgeAtOnce) {
  ServerFixture server([](TTestServerModule& m) { m.PurgeInterval = std::chrono::milliseconds(1); });
  TOrvWebSessions& list = server.Module().SessionManager()->Sessions();
  std::atomic<bool> stop{false};
  std::vector<std::thread> threads;
  // Creators leave most sessions stale at once, so the purge thread keeps freeing them.
  for (int t = 0; t < 3; ++t)
    threads.emplace_back([&] {
      for (int i = 0; i < 100; ++i) {
        auto s = list.CreateUniqueSession("10.0.0." + std::to_string(i % 5));
        if (i % 3) s->ExpireIn(-1);
        list.ReleaseSession(s.get());
      }
    });
  // Lookers find what is there and use it while the purge runs.
  for (int t = 0; t < 2; ++t)
    threads.emplace_back([&] {
      while (!stop) {
        for (const auto& s : list.Snapshot()) {
          auto found = list.GetSession(s->SessionID(), "");
          if (found) {
            found->ExpireIn(-1);  // stale, but in use: the purge must leave it
            list.ReleaseSession(found.get());
          }
        }
      }
    });
  threads.emplace_back([&] {
    for (int i = 0; i < 100; ++i) list.DeleteByRemoteIP("10.0.0." + std::to_string(i % 5));
  });
  // Requests over HTTP at the same time.
  threads.emplace_back([&] {
    for (int i = 0; i < 30; ++i) server.Get("/");
  });
  for (std::size_t i = 0; i < threads.size(); ++i)
    if (i < 3 || i >= 5) threads[i].join();
  stop = true;
  threads[3].join();
  threads[4].join();
  for (const auto& s : list.Snapshot()) s->ExpireIn(-1);
  TOrvWebSessionManager& manager = *server.Module().SessionManager();
  manager.WaitForPass(manager.Wake());
  EXPECT_EQ(list.Count(), 0u);
  EXPECT_EQ(server.Module().Stats().CurrentSessions(), 0);
}

}  // namespace
}  // namespace orv::test
