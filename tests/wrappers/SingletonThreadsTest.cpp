// The process-wide singletons used from several sessions' threads at once: stored values and
// emissions stay consistent (run under ThreadSanitizer).
#include <gtest/gtest.h>

#include <string>
#include <thread>
#include <vector>

#include "extbridge/BridgeFixture.h"
#include "extbridge/core/ExtSingletons.h"
#include "extbridge/wrappers/Ext.h"
#include "extbridge/wrappers/ExtForm.h"
#include "extbridge/wrappers/ExtMenu.h"
#include "extbridge/wrappers/WrapperRegistry.h"

namespace orv::test {
namespace {

TEST(SingletonThreads, SessionsOnManyThreadsShareTheSingletons) {
  TExtSingletons singletons;
  singletons.Start(ExtWrapperSingletonUnits());
  constexpr int kThreads = 4;
  constexpr int kRounds = 200;
  std::vector<std::string> replies(kThreads);
  std::vector<std::thread> threads;
  for (int t = 0; t < kThreads; ++t) {
    threads.emplace_back([t, &replies] {
      TPlainThread session;
      TExtRequest request;
      TExtResponse response;
      SetCurrentSession(&session);
      session.FCurrentRequest = &request;
      session.FCurrentResponse = &response;
      session.PrepareRequest();
      for (int i = 0; i < kRounds; ++i) {
        ExtFormVTypes->SetAlphaText("t" + std::to_string(t));
        (void)ExtFormVTypes->AlphaText();
        ExtMenuMenuMgr->HideAll();
        (void)TExtMessageBoxSingleton::OK();
      }
      replies[t] = session.Response;
      SetCurrentSession(nullptr);
    });
  }
  for (auto& th : threads) th.join();
  for (int t = 0; t < kThreads; ++t) {
    std::string one = "Ext.form.VTypes.alphaText=\"t" + std::to_string(t) + "\";Ext.menu.MenuMgr.hideAll();";
    std::string all;
    for (int i = 0; i < kRounds; ++i) all += one;
    EXPECT_EQ(replies[t], all);  // each session got exactly its own statements
  }
  const std::string last = ExtFormVTypes->AlphaText();
  EXPECT_TRUE(last.size() == 2 && last[0] == 't') << last;
  singletons.Stop();
}

}  // namespace
}  // namespace orv::test
