#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <thread>

#include "controls/Timer.h"
#include "platform/components/Component.h"
#include "platform/runtime/MainLoop.h"
#include "platform/service/Service.h"

namespace orv {
namespace {

TEST(Component, OwnerFreesWhatItOwnsAndAFreedChildLeavesItsOwner) {
  static std::vector<std::string> freed;
  struct Probe : TComponent {
    Probe(TComponent* owner, std::string name) : TComponent(owner) { SetName(name); }
    ~Probe() override { freed.push_back(Name()); }
  };
  freed.clear();
  {
    TComponent root(nullptr);
    new Probe(&root, "A");
    auto* b = new Probe(&root, "B");
    new Probe(b, "B1");
    auto* c = new Probe(&root, "C");
    EXPECT_EQ(root.ComponentCount(), 3);
    EXPECT_EQ(root.FindComponent("b"), b);
    EXPECT_THROW(new Probe(&root, "a"), EComponentError);  // names are unique ignoring case
    EXPECT_EQ(root.ComponentCount(), 3);                  // the refused one was freed and left
    delete c;
    EXPECT_EQ(root.ComponentCount(), 2);
    freed.clear();
  }
  EXPECT_EQ(freed, (std::vector<std::string>{"B", "B1", "A"}));  // newest first, each before its children
}

TEST(Service, CommandLineSwitches) {
  struct Case { std::vector<std::string> args; bool install, uninstall, silent; };
  const Case cases[] = {
      {{"/INSTALL"}, true, false, false},
      {{"-install", "/silent"}, true, false, true},
      {{"-UnInstall", "-SILENT"}, false, true, true},
      {{"INSTALL"}, false, false, false},  // a switch needs its "/" or "-"
      {{"/installx"}, false, false, false},
      {{}, false, false, false},
  };
  for (const auto& c : cases) {
    const ServiceCommand cmd = ParseServiceCommand(c.args);
    EXPECT_EQ(cmd.Install, c.install);
    EXPECT_EQ(cmd.Uninstall, c.uninstall);
    EXPECT_EQ(cmd.Silent, c.silent);
  }
}

// Runs the main loop on this thread until `until` holds or `timeout` passes.
void RunLoopUntil(const std::function<bool()>& until, std::chrono::milliseconds timeout = std::chrono::seconds(5)) {
  MainLoop& loop = MainLoop::Instance();
  const auto deadline = std::chrono::steady_clock::now() + timeout;
  const auto check = loop.SetTimer(5, [&] {
    if (until() || std::chrono::steady_clock::now() > deadline) loop.Quit();
  });
  loop.Run();
  loop.KillTimer(check);
}

TEST(Timer, TicksWhileEnabledAndRunOnceSwitchesItselfOff) {
  TComponent owner(nullptr);
  auto* timer = new TOrvTimer(&owner);
  EXPECT_EQ(timer->ClientEvent.Lines(), (std::vector<std::string>{"function(sender)", "{", "   ", "}"}));
  std::atomic<int> ticks{0};
  timer->SetInterval(10);
  timer->SetOnTimer([&](TObject* sender) {
    EXPECT_EQ(sender, timer);
    ++ticks;
  });
  RunLoopUntil([&] { return ticks >= 3; });
  EXPECT_GE(ticks, 3);

  timer->SetRunOnce(true);
  ticks = 0;
  RunLoopUntil([&] { return ticks >= 1 && !timer->Enabled(); });
  EXPECT_EQ(ticks, 1);
  EXPECT_FALSE(timer->Enabled());
}

TEST(Timer, AFailingHandlerLeavesTheTimerArmed) {
  TComponent owner(nullptr);
  auto* timer = new TOrvTimer(&owner);
  std::atomic<int> ticks{0};
  timer->SetInterval(10);
  timer->SetOnTimer([&](TObject*) {
    ++ticks;
    throw std::runtime_error("export failed");
  });
  RunLoopUntil([&] { return ticks >= 2; });
  EXPECT_GE(ticks, 2);
}

TEST(Timer, SwitchedFromAnotherThread) {
  TComponent owner(nullptr);
  auto* timer = new TOrvTimer(&owner);
  timer->SetEnabled(false);
  std::atomic<int> ticks{0};
  timer->SetInterval(10);
  timer->SetOnTimer([&](TObject*) { ++ticks; });
  std::thread other([&] { timer->SetEnabled(true); });
  other.join();
  RunLoopUntil([&] { return ticks >= 1; });
  EXPECT_GE(ticks, 1);
  std::thread off([&] { timer->SetEnabled(false); });
  off.join();
  const int seen = ticks;
  RunLoopUntil([] { return false; }, std::chrono::milliseconds(100));
  EXPECT_EQ(ticks, seen);
}

}  // namespace
}  // namespace orv
