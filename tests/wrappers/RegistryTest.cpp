// The wrapper classes in the class registry, construction by name, the table checked against
// the classes' descriptions, and the singletons' lifetime and order.
#include <gtest/gtest.h>

#include <set>
#include <string>
#include <vector>

#include "WrapperFixture.h"
#include "extbridge/wrappers/Ext.h"
#include "extbridge/wrappers/ExtData.h"
#include "extbridge/wrappers/ExtDd.h"
#include "extbridge/wrappers/ExtForm.h"
#include "extbridge/wrappers/ExtMenu.h"
#include "extbridge/wrappers/ExtUtil.h"
#include "extbridge/wrappers/WrapperRegistry.h"
#include "platform/rtti/ClassInfo.h"
#include "platform/rtti/TypInfo.h"

namespace orv::test {
namespace {

using Registry = WrapperFixture;

TEST_F(Registry, ClassesAreKnownByNameWithTheirChainAndEventParameterCounts) {
  RegisterExtWrapperClasses();
  const ClassInfo& grid = GetClass("TExtGridEditorGridPanel");
  EXPECT_TRUE(grid.InheritsFrom(GetClass("TExtPanel")));
  EXPECT_TRUE(grid.InheritsFrom(GetClass("TExtUtilObservable")));
  EXPECT_FALSE(GetClass("TExtPanel").InheritsFrom(grid));
  EXPECT_EQ(EventParamCount(GetClass("TExtButton"), "OnClick"), 2);
  EXPECT_EQ(EventParamCount(GetClass("TExtFormTextField"), "OnKeypress"), 2);
  EXPECT_EQ(EventParamCount(GetClass("TExtFormFormPanel"), "Onkeydown"), 3);
  EXPECT_EQ(EventParamCount(GetClass("TExtWindow"), "OnHide"), 1);  // inherited
  EXPECT_EQ(EventParamCount(GetClass("TExtWindow"), "OnNothing"), 0);
}

TEST_F(Registry, CreationByNameDeclaresTheMostDerivedClassWithItsDefaults) {
  const TExtWrapperClass* cls = FindExtWrapperClass("textwindow");
  ASSERT_NE(cls, nullptr);
  TExtObject* obj = cls->Create();
  auto* w = dynamic_cast<TExtWindow*>(obj);
  ASSERT_NE(w, nullptr);
  EXPECT_NE(Shown().find("=new Ext.Window({/*"), std::string::npos);
  EXPECT_EQ(w->MinWidth(), 200);
  EXPECT_EQ(w->MinButtonWidth(), 75);  // the panel's defaults ran first
  EXPECT_EQ(FindExtWrapperClass("TExtNothing"), nullptr);
  EXPECT_EQ(FindExtWrapperClass("TExtMessageBoxSingleton")->Create, nullptr);
}

// Counts that the classes' descriptions state or list: properties, events, methods (-1: not
// given). The generator refuses a table that differs from the counts recorded in it; this
// keeps that record itself from drifting.
TEST_F(Registry, TableMatchesTheDescribedCounts) {
  struct Want {
    const char* cls;
    int props, events, methods;
  };
  const Want wants[] = {
      {"TExtUtilObservable", 1, 0, 17}, {"TExtComponent", 54, 17, -1}, {"TExtBoxComponent", 18, 9, 15},
      {"TExtContainer", 23, 5, 19},     {"TExtButton", 37, 8, 13},     {"TExtPanel", 72, 11, 19},
      {"TExtWindow", 32, 6, 20},        {"TExtTabPanel", 23, 3, 20},   {"TExtToolbar", 5, 1, 15},
      {"TExtMenuMenu", 19, 4, 8},       {"TExtMenuItem", 11, 0, 2},    {"TExtMenuBaseItem", 7, 3, 1},
      {"TExtFormField", 24, 7, 18},     {"TExtFormTextField", 21, 4, 4}, {"TExtFormComboBox", 49, 5, 11},
      {"TExtDataStore", -1, 14, -1},    {"TExtGridGridPanel", 30, 40, 7}, {"TExtGridEditorGridPanel", 4, 3, 2},
      {"TExtGridColumn", 24, 4, 3},     {"TExtMessageBoxSingleton", 7, 0, 13},
      {"TExtElement", 6, 35, 197},      {"TExtPagingToolbar", 16, 2, 9}, {"TExtDataView", 14, 10, -1},
  };
  for (const Want& w : wants) {
    SCOPED_TRACE(w.cls);
    const TExtWrapperClass* c = FindExtWrapperClass(w.cls);
    ASSERT_NE(c, nullptr);
    if (w.props >= 0) {
      EXPECT_EQ(c->PropertyCount, w.props);
    }
    if (w.events >= 0) {
      EXPECT_EQ(c->EventCount, w.events);
    }
    if (w.methods >= 0) {
      EXPECT_EQ(c->MethodCount, w.methods);
    }
  }
  int singletons = 0;
  std::set<std::string> names;
  for (const TExtWrapperClass& c : ExtWrapperClasses()) {
    names.insert(c.Name);
    if (c.Singleton) ++singletons;
    // The naming rule: "TExt" + namespace + class; singletons end in "Singleton".
    EXPECT_EQ(std::string(c.Name).rfind("TExt", 0), 0u) << c.Name;
    EXPECT_EQ(c.Singleton != nullptr, std::string(c.Name).ends_with("Singleton")) << c.Name;
  }
  EXPECT_EQ(names.size(), 88u);
  EXPECT_EQ(singletons, 29);
}

TEST(Singletons, StartInTheUnitsOrderAndStopClearsTheGlobals) {
  TExtSingletons singletons;
  singletons.Start(ExtWrapperSingletonUnits());
  std::vector<std::string> names;
  for (const TExtObject* o : singletons.Objects()) names.push_back(o->JSName());
  const std::vector<std::string> expected = {
      "Ext.util.JSON", "Ext.util.Functions", "Ext.util.TextMetrics", "Ext.util.Cookies",
      "Ext.util.CSS", "Ext.util.Format", "Ext.FlashProxy", "Ext.Loader", "Ext.EventManager",
      "Ext.EventObject", "Ext.MessageBox", "Ext.QuickTips", "Ext.ComponentMgr", "Ext.DomHelper",
      "Ext.DomQuery", "Ext.TaskMgr", "Ext.History", "Ext.Direct", "Ext.WindowMgr", "Ext.StoreMgr",
      "Ext.Ajax", "Ext.dd.DragDropMgr", "Ext.dd.ScrollManager", "Ext.dd.Registry",
      "Ext.menu.MenuMgr", "Ext.data.SortTypes", "Ext.data.Types", "Ext.data.Api", "Ext.form.VTypes"};
  EXPECT_EQ(names, expected);
  EXPECT_EQ(ExtMessageBox->JSName(), "Ext.MessageBox");
  EXPECT_EQ(ExtWindowMgr->Zseed(), 9000);  // the window group's defaults ran
  EXPECT_EQ(ExtMessageBox->Msg()->JSName(), "Ext.MessageBox.msg");
  EXPECT_FALSE(ExtMessageBox->Created);
  singletons.Stop();
  EXPECT_EQ(ExtMessageBox, nullptr);
  EXPECT_EQ(ExtFormVTypes, nullptr);
  EXPECT_EQ(ExtUtilJSON, nullptr);
}

TEST_F(Registry, ClassConstantsAreMadeOnceAndEmitNothing) {
  TExtObject* ok = TExtMessageBoxSingleton::OK();
  EXPECT_EQ(ok, TExtMessageBoxSingleton::OK());
  EXPECT_EQ(ok->JSName(), "Ext.MessageBox.OK");
  EXPECT_EQ(TExtMessageBoxSingleton::ERROR_(), "ext-mb-error");
  EXPECT_EQ(Buffer(), "");
  ExtMessageBox->Alert("Error", "x", nullptr, nullptr);
  auto* cfg = ok->JSObject("buttons:Ext.MessageBox.OK");
  ExtMessageBox->Show(cfg);
  EXPECT_EQ(Buffer(), "Ext.MessageBox.alert(\"Error\",\"x\");Ext.MessageBox.show({buttons:Ext.MessageBox.OK});");
}

}  // namespace
}  // namespace orv::test
