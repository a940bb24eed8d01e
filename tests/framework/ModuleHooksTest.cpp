// The module hooks without a server: where data modules are listed while the hooks are in,
// how installations nest, and which threads keep the platform's own procedures.
#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <thread>

#include "framework/model/WebMode.h"
#include "framework/server/ModuleHooks.h"
#include "platform/components/DataModule.h"
#include "platform/rtti/FormReader.h"

namespace orv {
namespace {

bool Listed(const TDataModule& module) {
  const auto list = DefaultDataModules();
  return std::find(list.begin(), list.end(), &module) != list.end();
}

// A module of that name made now: where it went is asked while it lives.
std::unique_ptr<TDataModule> NamedModule(const std::string& name) {
  auto module = std::make_unique<TDataModule>(nullptr);
  module->SetName(name);
  return module;
}

// Every thread is a web thread once start-up is over and no desktop thread is recorded.
class ModuleHooks : public ::testing::Test {
 protected:
  void SetUp() override {
    ResetWebModeForTesting();
    ClearStartupFlag();
  }
  void TearDown() override { ResetWebModeForTesting(); }
};

TEST_F(ModuleHooks, WithoutASessionAWebThreadsModulesAreListedNowhereUntilTheLastRemoval) {
  auto before = NamedModule("Before");  // made before the hooks: the platform's list
  ASSERT_TRUE(Listed(*before));
  const std::size_t listedBefore = DefaultDataModules().size();

  InstallModuleHooks();
  InstallModuleHooks();
  {
    auto module = NamedModule("Orphan");
    EXPECT_FALSE(Listed(*module));
    EXPECT_EQ(FindGlobalComponent("Orphan"), nullptr);
    // No session component has the name, whatever the process holds.
    EXPECT_TRUE(IsUniqueGlobalComponentName("Before"));
  }
  EXPECT_EQ(DefaultDataModules().size(), listedBefore);
  // A module listed before the hooks went in leaves the list when it is freed under them.
  before.reset();
  EXPECT_EQ(DefaultDataModules().size(), listedBefore - 1);

  RemoveModuleHooks();  // one of two: the hooks stay
  EXPECT_FALSE(Listed(*NamedModule("StillHooked")));

  RemoveModuleHooks();
  {
    auto module = NamedModule("Back");
    EXPECT_TRUE(Listed(*module));
    EXPECT_EQ(FindGlobalComponent("BACK"), module.get());
    EXPECT_FALSE(IsUniqueGlobalComponentName("back"));
  }

  // A removal too many changes nothing: the next installation is a first one again.
  RemoveModuleHooks();
  InstallModuleHooks();
  EXPECT_FALSE(Listed(*NamedModule("Again")));
  RemoveModuleHooks();
  EXPECT_TRUE(Listed(*NamedModule("Again")));
}

// The desktop thread is no web thread: its modules and name checks stay the platform's.
TEST_F(ModuleHooks, TheDesktopThreadKeepsThePlatformsProcedures) {
  RecordDesktopThread(std::this_thread::get_id());
  InstallModuleHooks();
  auto module = NamedModule("Desktop");
  EXPECT_TRUE(Listed(*module));
  EXPECT_EQ(FindGlobalComponent("Desktop"), module.get());
  EXPECT_FALSE(IsUniqueGlobalComponentName("Desktop"));
  bool uniqueOnAWebThread = false;
  std::thread([&] { uniqueOnAWebThread = IsUniqueGlobalComponentName("Desktop"); }).join();
  EXPECT_TRUE(uniqueOnAWebThread);
  RemoveModuleHooks();
  module.reset();
  EXPECT_EQ(FindGlobalComponent("Desktop"), nullptr);
}

}  // namespace
}  // namespace orv
