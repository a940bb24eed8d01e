// Object lists: elements written into a declaration that is still open, added to a live
// owner in later ajax requests, or kept in a variable of their own; and the singletons.
#include "BridgeFixture.h"
#include "TestProxies.h"
#include "extbridge/core/ExtObjectList.h"
#include "extbridge/core/ExtSingletons.h"

namespace orv::test {
namespace {

using ObjectList = BridgeFixture;

// A button that has a name but is not declared yet, as the framework hands new controls in.
std::unique_ptr<TTestButton> NamedButton() {
  auto b = std::make_unique<TTestButton>(nullptr);
  b->NewJSName();
  return b;
}

TEST_F(ObjectList, NewElementsAreWrittenIntoTheOpenDeclaration) {
  auto* panel = TExtObject::Create<TTestPanel>();  // O0
  TExtObjectList* items = panel->Items();          // O1
  items->Add(NamedButton());                       // O2
  items->Add(NamedButton());                       // O3
  EXPECT_NE(Shown().find("{items:[new Ext.Button({/*O␄2␄*/}),new Ext.Button({/*O␄3␄*/})/*O␄1␄*/]"
                         "/*O␄0␄*/}"),
            std::string::npos)
      << Shown();
  static_cast<TTestButton*>(items->Objects(0))->SetText("A");
  EXPECT_NE(Shown().find("new Ext.Button({text:\"A\"/*O␄2␄*/})"), std::string::npos);
  EXPECT_EQ(items->Count(), 2);
  EXPECT_EQ(items->Objects(-1), nullptr);
  EXPECT_EQ(items->Objects(2), nullptr);
}

TEST_F(ObjectList, OtherAttributesTakePlainConfigObjects) {
  auto* panel = TExtObject::Create<TTestPanel>();
  TExtObjectList buttons(panel, "buttons");  // O1
  buttons.Add(NamedButton());                // O2
  EXPECT_NE(Shown().find("{buttons:[{/*O␄2␄*/}/*O␄1␄*/]/*O␄0␄*/}"), std::string::npos) << Shown();
}

TEST_F(ObjectList, DeclaredElementIsReferredToByNameAndDeclaredFirst) {
  auto* panel = TExtObject::Create<TTestPanel>();  // O0
  TExtObjectList* items = panel->Items();          // O1
  auto* button = TExtObject::Create<TTestButton>();  // O2
  items->Add(button);
  EXPECT_EQ(Shown(),
            "␃/*var*/ O␄2␄=new Ext.Button({/*O␄2␄*/});"
            "/*var*/ O␄0␄=new Ext.Panel({items:[O␄2␄/*O␄1␄*/]/*O␄0␄*/});O␄0␄.nm=\"O␄0␄\";␃"
            "O␄2␄.nm=\"O␄2␄\";");
  EXPECT_EQ(thread->FindObject("O2"), button);  // still found for its events
}

TEST_F(ObjectList, LaterAjaxRequestsAddToTheLiveOwner) {
  auto* panel = TExtObject::Create<TTestPanel>();  // O0
  TExtObjectList* items = panel->Items();          // O1
  items->Add(NamedButton());                       // O2, in the declaration
  BeginRequest(true);
  items->Add(NamedButton());                       // O3
  EXPECT_EQ(Shown(), "/*var*/ O␄3␄=O␄0␄.add(new Ext.Button({/*O␄3␄*/}));");
  EXPECT_TRUE(thread->ExistsReference("O3"));

  BeginRequest(true);
  auto* existing = TExtObject::Create<TTestButton>();  // O4, declared in this request
  Buffer().clear();
  items->Add(existing);
  EXPECT_EQ(Shown(), "O␄0␄.add(O␄4␄);");
}

TEST_F(ObjectList, NonAjaxAddAfterTheDeclarationLeftFails) {
  auto* panel = TExtObject::Create<TTestPanel>();
  TExtObjectList* items = panel->Items();
  items->Add(NamedButton());
  BeginRequest(false);
  EXPECT_THROW(items->Add(NamedButton()), EExtError);
}

TEST_F(ObjectList, FreeStandingListHasAVariable) {
  thread->Sequence = 7;
  TExtObjectList list(nullptr, "");  // O7
  list.Add(NamedButton());           // O8
  list.Add(NamedButton());           // O9
  EXPECT_EQ(Shown(), "/*var*/ O␄7␄=[{/*O␄8␄*/},{/*O␄9␄*/}/*O␄7␄*/];");
  EXPECT_TRUE(thread->ExistsReference("O7"));
}

TEST_F(ObjectList, CodeEditorIsResizedWithItsContainer) {
  class TCodePress : public TExtFunction {
   public:
    using TExtFunction::TExtFunction;
    std::string JSClassName() const override { return "Ext.ux.CodePress"; }
  };
  auto* panel = TExtObject::Create<TTestPanel>();
  TExtObjectList* items = panel->Items();
  items->Add(NamedButton());
  auto editor = std::make_unique<TCodePress>(nullptr);
  editor->NewJSName();
  items->Add(std::move(editor));
  EXPECT_NE(Shown().find("O␄0␄.on(\"resize\", function(){O␄0␄.items.get(1).resize();});"),
            std::string::npos);
}

// ---- singletons ---------------------------------------------------------------------

std::vector<std::string>* gLog = nullptr;

template <int N>
class TFakeSingleton : public TExtFunction {
 public:
  using TExtFunction::TExtFunction;
  std::string JSClassName() const override { return "Ext.Fake" + std::to_string(N); }
  void ApplyDefaults() override { gLog->push_back("create " + JSClassName()); }
  ~TFakeSingleton() override { gLog->push_back("destroy " + JSClassName()); }
};

TFakeSingleton<1>* gOne = nullptr;
TFakeSingleton<2>* gTwo = nullptr;
TFakeSingleton<3>* gThree = nullptr;

TEST(Singletons, StartInUnitOrderStopInReverse) {
  std::vector<std::string> log;
  gLog = &log;
  {
    TExtSingletons singletons;
    std::vector<TExtSingletonUnit> units;
    units.emplace_back("ExtData").Add(gThree);
    units.emplace_back("ExtUtil").Add(gOne).Add(gTwo);
    SetCurrentSession(nullptr);
    singletons.Start(std::move(units));
    ASSERT_NE(gOne, nullptr);
    EXPECT_EQ(gOne->JSName(), "Ext.Fake1");
    EXPECT_EQ(gThree->JSName(), "Ext.Fake3");
    EXPECT_FALSE(gOne->Created);
    EXPECT_EQ(singletons.Count(), 3u);

    // A singleton emits into whichever session is current, without a name check.
    TPlainThread session;
    SetCurrentSession(&session);
    gTwo->CallMethod("TFakeSingleton2Singleton", "show", {});
    EXPECT_EQ(session.Response, "Ext.Fake2.show();");
    SetCurrentSession(nullptr);
  }
  EXPECT_EQ(gOne, nullptr);
  EXPECT_EQ(gThree, nullptr);
  EXPECT_EQ(log, (std::vector<std::string>{"create Ext.Fake1", "create Ext.Fake2",
                                           "create Ext.Fake3", "destroy Ext.Fake3",
                                           "destroy Ext.Fake2", "destroy Ext.Fake1"}));
  gLog = nullptr;
}

}  // namespace
}  // namespace orv::test
