// The web-mode test of the dual-mode classes and the class-name map.
#include <gtest/gtest.h>

#include <thread>

#include "framework/model/WebMode.h"

namespace orv {
namespace {

bool WebModeOnAnotherThread() {
  bool web = false;
  std::thread([&] { web = IsWebModeThread(); }).join();
  return web;
}

TEST(RttiWebMode, DesktopUntilStartupEndsThenWebExceptOnTheRecordedThread) {
  ResetWebModeForTesting();
  EXPECT_FALSE(IsWebModeThread());
  EXPECT_FALSE(WebModeOnAnotherThread());

  ClearStartupFlag();
  EXPECT_TRUE(IsWebModeThread());  // no desktop thread recorded: every thread is a web thread
  EXPECT_TRUE(WebModeOnAnotherThread());

  RecordDesktopThread(std::this_thread::get_id());
  std::thread other([] { RecordDesktopThread(std::this_thread::get_id()); });  // too late: the first counts
  other.join();
  EXPECT_FALSE(IsWebModeThread());
  EXPECT_TRUE(WebModeOnAnotherThread());
  ResetWebModeForTesting();
}

TEST(RttiWebMode, EmptyClassNameMapHandsBackTheName) {
  std::string mapped = "stale";
  EXPECT_FALSE(MapClassName("TOrvButton", mapped));
  EXPECT_EQ(mapped, "TOrvButton");
}

}  // namespace
}  // namespace orv
