// Data modules and the global name space: the platform's default list of data modules,
// the global lookup that ends in it, and the replaceable procedures and name check.
#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "platform/components/DataModule.h"
#include "platform/rtti/FormReader.h"

namespace orv::test {
namespace {

bool Listed(const TDataModule* module) {
  const auto list = DefaultDataModules();
  return std::find(list.begin(), list.end(), module) != list.end();
}

TComponent* g_registered = nullptr;  // what the test lookup knows; set on the test thread only
TComponent* FindRegistered(std::string_view name) {
  return g_registered && g_registered->Name() == name ? g_registered : nullptr;
}

TEST(DataModules, TheDefaultListHoldsLiveModulesForTheGlobalLookup) {
  TComponent owner(nullptr);
  auto* owned = new TDataModule(&owner);
  owned->SetName("Owned");
  {
    TDataModule module(nullptr);
    module.SetName("ReportData");
    EXPECT_TRUE(Listed(&module));
    EXPECT_TRUE(Listed(owned));
    EXPECT_EQ(FindGlobalComponent("REPORTDATA"), &module);
    EXPECT_EQ(FindGlobalComponent(""), nullptr);  // a nameless module is no match

    // The registered lookups are asked first.
    TComponent other(nullptr);
    other.SetName("ReportData");
    g_registered = &other;
    RegisterFindGlobalComponentProc(&FindRegistered);
    EXPECT_EQ(FindGlobalComponent("ReportData"), &other);
    UnregisterFindGlobalComponentProc(&FindRegistered);
    g_registered = nullptr;
  }
  EXPECT_EQ(FindGlobalComponent("ReportData"), nullptr);
  EXPECT_EQ(FindGlobalComponent("owned"), owned);
  delete owned;  // freed on its own, before its owner
  EXPECT_EQ(FindGlobalComponent("owned"), nullptr);
}

std::vector<std::string> g_calls;  // what the replacement procedures saw; test thread only
void RecordAdd(TDataModule*) { g_calls.push_back("add"); }
void RecordRemove(TDataModule*) { g_calls.push_back("remove"); }

TEST(DataModules, ReplacedProceduresRunInsteadOfTheList) {
  g_calls.clear();
  TDataModuleProc savedAdd, savedRemove;
  {
    std::unique_lock lock(GlobalNameSpace());
    savedAdd = AddDataModuleProc();
    savedRemove = RemoveDataModuleProc();
    SetAddDataModuleProc(&RecordAdd);
    SetRemoveDataModuleProc(&RecordRemove);
  }
  const std::size_t before = DefaultDataModules().size();
  auto module = std::make_unique<TDataModule>(nullptr);
  EXPECT_EQ(DefaultDataModules().size(), before);
  module.reset();
  {
    std::unique_lock lock(GlobalNameSpace());
    SetAddDataModuleProc(savedAdd);
    SetRemoveDataModuleProc(savedRemove);
  }
  EXPECT_EQ(g_calls, (std::vector<std::string>{"add", "remove"}));
}

constexpr const char* kReport = "object Report: TDataModule\nend\n";

// A root whose resource name is taken gets the first free "_n"; its own name never counts.
TEST(GlobalNames, RootNamesAreMadeUniqueByTheDefaultCheck) {
  TDataModule first(nullptr), second(nullptr), third(nullptr);
  ReadComponentText(first, kReport);
  ReadComponentText(second, kReport);
  EXPECT_EQ(first.Name(), "Report");
  EXPECT_EQ(second.Name(), "Report_1");
  third.SetName("Report_2");
  ReadComponentText(third, kReport);
  EXPECT_EQ(third.Name(), "Report_2");
  EXPECT_FALSE(IsUniqueGlobalComponentName("report_1"));
  EXPECT_TRUE(IsUniqueGlobalComponentName("Report_3"));
}

bool RefuseReport(std::string_view name) { return name != "Report" && name != "Report_1"; }

TEST(GlobalNames, TheReaderAsksTheReplacedCheck) {
  TIsUniqueGlobalComponentName saved;
  {
    std::unique_lock lock(GlobalNameSpace());
    saved = IsUniqueGlobalComponentNameProc();
    SetIsUniqueGlobalComponentNameProc(&RefuseReport);
  }
  TDataModule module(nullptr);
  ReadComponentText(module, kReport);
  {
    std::unique_lock lock(GlobalNameSpace());
    SetIsUniqueGlobalComponentNameProc(saved);
  }
  EXPECT_EQ(module.Name(), "Report_2");  // no other component has those names: only the check refused them
}

}  // namespace
}  // namespace orv::test
