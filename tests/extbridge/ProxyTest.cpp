// Proxy objects: declaration, names, pending commands, argument encoding, placeholders,
// capture of server code and ownership.
#include <stdexcept>

#include "BridgeFixture.h"
#include "TestProxies.h"
#include "extbridge/core/BridgeTexts.h"
#include "extbridge/core/ExtObjectList.h"

namespace orv::test {
namespace {

using Proxy = BridgeFixture;

TEST_F(Proxy, DeclarationAndNames) {
  auto* panel = TExtObject::Create<TTestPanel>();
  EXPECT_EQ(Shown(), "␃/*var*/ O␄0␄=new Ext.Panel({/*O␄0␄*/});O␄0␄.nm=\"O␄0␄\";");
  EXPECT_EQ(panel->JSName(), N("0"));
  EXPECT_TRUE(panel->Created);
  EXPECT_EQ(thread->FindObject("O0"), panel);
  EXPECT_EQ(TExtObject::Create<TTestButton>()->JSName(), N("1"));

  std::string before = Buffer();
  auto body = TExtObject::CreateInternal<TExtObject>(panel, "body");
  EXPECT_EQ(body->JSName(), N("0") + ".body");
  EXPECT_TRUE(body->Created);
  EXPECT_EQ(Buffer(), before);
  EXPECT_FALSE(thread->ExistsReference(body->JSName()));
}

TEST_F(Proxy, DeclarationWithArgumentsAndAssignment) {
  auto* runner = TExtObject::Declare(std::make_unique<TExtFunction>(nullptr),
                                     "Ext.util.TaskRunner(500);", false);
  runner->JSCode("extra:1", runner->JSName());
  auto* record = TExtObject::Declare(std::make_unique<TExtFunction>(nullptr),
                                     "Ext.data.Record.create([]);", true);
  (void)record;
  EXPECT_EQ(Shown(),
            "␃/*var*/ O␄0␄=new Ext.util.TaskRunner(500,extra:1/*O␄0␄*/);O␄0␄.nm=\"O␄0␄\";"
            "␃/*var*/ O␄1␄= Ext.data.Record.create([]/*O␄1␄*/);O␄1␄.nm=\"O␄1␄\";");
}

TEST_F(Proxy, EncodeArgsGoldenTexts) {
  TExtObject holder(nullptr);
  struct Case {
    TExtArgs args;
    std::string expected;
  };
  const Case cases[] = {
      {{"a\"b", 5, true, 2.5}, "\"a\\\"b\",5,true,2.5"},
      {{nullptr, false}, "{}"},
      {{"x", nullptr, false}, "\"x\""},
      {{nullptr, false, nullptr, false}, "{}"},
      {{"x", nullptr, false, 7}, "\"x\",7"},
      {{TExtArg::Char("E"), 5LL, TCurrency{125000}}, "E,5,12.5"},
      {{TExtVariant{}, TExtVariant{std::string("v")}, TExtVariant{true}, TExtVariant{std::int64_t{3}}},
       "null,\"v\",true,3"},
      {{1, TExtArg::Pointer(), 2}, "1,,2"},
      {{}, ""},
  };
  for (const auto& c : cases) EXPECT_EQ(holder.EncodeArgs(c.args), c.expected);
  EXPECT_EQ(TExtObject::EncodeIntArray({}), "[]");
  EXPECT_EQ(TExtObject::EncodeIntArray({1, -2, 3}), "[1,-2,3]");
}

TEST_F(Proxy, ProxyArgumentIsNameOrFunctionOfItsPendingCommand) {
  auto* field = TExtObject::Create<TTestPanel>();
  EXPECT_EQ(field->EncodeArgs({field, true}), N("0"));

  field->CallMethod("TTestPanel", "getValue", {});
  ASSERT_NE(Buffer().find(N("0") + ".getValue();"), std::string::npos);
  EXPECT_EQ(Visible(field->EncodeArgs({field, true})), "function(){return O␄0␄.getValue();}");
  EXPECT_EQ(Buffer().find(".getValue();"), std::string::npos);

  // As an object, outside a capture, the name is used and the statement stays.
  field->CallMethod("TTestPanel", "getValue", {});
  EXPECT_EQ(field->EncodeArgs({field, false}), N("0"));
  EXPECT_NE(Buffer().find(".getValue();"), std::string::npos);
}

TEST_F(Proxy, WriteFunctionGoldenTexts) {
  TExtObject obj(nullptr);
  const std::pair<std::string, std::string> cases[] = {
      {"Ext.Ajax.request({params:\"a=\"+%0.nm+\"&b=\"+%1});",
       "function(P0,P1){return Ext.Ajax.request({params:\"a=\"+P0.nm+\"&b=\"+P1});}"},
      {"a();b();", "function(){a();return b();}"},
      {"width:100%", "function(){return width:100%}"},
      {"f(%2);", "function(P0,P1,P2){return f(P2);}"},
  };
  for (const auto& [in, out] : cases) EXPECT_EQ(obj.WriteFunction(in), out);
  obj.FWriteFunctionIntercept = [](const std::string& r) { return "wrapped(" + r + ")"; };
  EXPECT_EQ(obj.WriteFunction("x;"), "wrapped(function(){return x;})");
}

TEST_F(Proxy, JSExpressionAndJSStringPlaceholders) {
  auto* panel = TExtObject::Create<TTestPanel>();
  thread->Sequence = 0x1A;
  panel->CallMethod("TTestPanel", "getEl", {});
  int v = panel->JSExpression("%s.getWidth()", {panel, false});
  EXPECT_EQ(v, -29095);
  ASSERT_EQ(thread->JSReturns.size(), 1u);
  EXPECT_EQ(thread->JSReturns[0].first, "-29095");
  EXPECT_EQ(Visible(thread->JSReturns[0].second), "O␄0␄.getEl().getWidth()");
  EXPECT_EQ(Buffer().find(".getEl();"), std::string::npos);

  std::string p = panel->JSString("%s px", {"10"});
  EXPECT_EQ(p, "-$71B7");
  EXPECT_EQ(thread->JSReturns[1].second, "\"10 px\"");

  thread->Response += "w=" + std::to_string(v) + ";s=" + p + ";";
  thread->ApplyJSReturns();
  EXPECT_NE(Shown().find("w=O␄0␄.getEl().getWidth();s=\"10 px\";"), std::string::npos);
  EXPECT_TRUE(thread->JSReturns.empty());
}

TEST_F(Proxy, PendingCommands) {
  TExtObject obj(nullptr);
  const std::string get = N("0") + ".getEl();";
  const std::string hide = N("0") + ".getEl().hide();";
  obj.SetCommand(get);
  obj.SetCommand(hide);
  EXPECT_EQ(obj.PendingCommands(), get + kCommandSep + hide);
  EXPECT_EQ(obj.LastCommand(), hide);
  obj.SetCommand("");
  EXPECT_EQ(obj.PendingCommands(), get);
  obj.SetCommand("plain;");  // no call on a proxy: replaces everything
  EXPECT_EQ(obj.PendingCommands(), "plain;");
  obj.SetCommand("");
  EXPECT_EQ(obj.PendingCommands(), "");

  obj.SetCommand(get);
  obj.SetCommand(hide);
  EXPECT_EQ(obj.TakeCommand(), get);
  EXPECT_EQ(obj.TakeCommand(), hide);
  EXPECT_EQ(obj.TakeCommand(), "");
}

TEST_F(Proxy, MethodOfAnotherClassChainsOntoTheLastCommand) {
  auto* panel = TExtObject::Create<TTestPanel>();
  panel->CallMethod("TTestPanel", "getEl", {});
  panel->CallMethod("TTestElement", "setStyle", {"color:red"});  // as TTestElement would
  EXPECT_NE(Shown().find("O␄0␄.getEl().setStyle(\"color:red\");"), std::string::npos);
  EXPECT_EQ(Shown().find("O␄0␄.getEl();"), std::string::npos);
  EXPECT_EQ(Visible(panel->LastCommand()), "O␄0␄.getEl().setStyle(\"color:red\");");
}

TEST_F(Proxy, HoldersAreNeitherCreatedNorRegistered) {
  auto* panel = TExtObject::Create<TTestPanel>();
  TExtFunction* fn = panel->JSFunction("a,b", "return a+b;");
  EXPECT_EQ(fn->JSName(), "function(a,b){return a+b;}");
  fn->Free(true);  // never created: nothing happens, nothing is emitted
  EXPECT_EQ(Buffer().find("delete"), std::string::npos);
  EXPECT_EQ(panel->JSObject("a:1")->JSName(), "{a:1}");
  EXPECT_EQ(panel->JSObject("a:1", "Ext.X")->JSName(), "new Ext.X({a:1})");
  EXPECT_EQ(panel->JSArray("1,2")->JSName(), "[1,2]");
  EXPECT_EQ(panel->JSArray("x", false)->JSName(), "x");
  panel->JSFunction("f", "p", "return p;");
  EXPECT_NE(Buffer().find("function f(p){return p;};"), std::string::npos);
}

TEST_F(Proxy, CapturedServerCodeBecomesAFunction) {
  auto* panel = TExtObject::Create<TTestPanel>();
  auto* button = TExtObject::Create<TTestButton>();
  std::string before = Buffer();
  TExtObject* fn = button->JSFunction([&] { panel->Show(); });
  EXPECT_FALSE(IsCapturing());
  EXPECT_EQ(Buffer(), before + N("0") + ".show();");
  EXPECT_EQ(Visible(button->EncodeArgs({fn, true})), "function(){return O␄0␄.show();}");
  EXPECT_EQ(Buffer(), before);

  TExtObject* silent = button->JSFunction([&] { panel->Show(); }, true);
  EXPECT_EQ(Visible(silent->LastCommand()), "try{O␄0␄.show();}catch(e){};");
}

TEST_F(Proxy, CaptureRestoresFlagAndResponseWhenServerCodeThrows) {
  auto* button = TExtObject::Create<TTestButton>();
  std::string before = Buffer();
  EXPECT_THROW(button->JSFunction([&] {
    button->CallMethod("TTestButton", "hide", {});
    throw std::runtime_error("boom");
  }),
               std::runtime_error);
  EXPECT_FALSE(IsCapturing());
  EXPECT_EQ(Buffer(), before);

  // Nothing captured: the empty text is no statement.
  try {
    button->JSFunction([] {});
    FAIL();
  } catch (const EExtError& e) {
    EXPECT_EQ(std::string(e.what()), std::string(texts::kMissingSemicolon));
  }
  EXPECT_FALSE(IsCapturing());
  EXPECT_EQ(Buffer(), before);
}

TEST_F(Proxy, ConfigOptionInsideACaptureIsRefused) {
  auto* panel = TExtObject::Create<TTestPanel>();
  EXPECT_THROW(panel->JSFunction([&] { panel->JSCode("title:\"x\"", panel->JSName()); }),
               EExtError);
  EXPECT_FALSE(IsCapturing());
}

TEST_F(Proxy, QueryReaders) {
  BeginRequest(true, "b=True&i=12x&n=-42&f=2.5&o=O0&t=a%26b%3Dc+d&m=x%01y&e=");
  auto* panel = TExtObject::Create<TTestPanel>();
  const struct {
    const char* name;
    bool boolean;
    int integer;
  } cases[] = {{"b", false, 0}, {"i", false, 0}, {"n", false, -42}, {"missing", false, 0}};
  for (const auto& c : cases) {
    EXPECT_EQ(panel->QueryBoolean(c.name), c.boolean) << c.name;
    EXPECT_EQ(panel->QueryInteger(c.name), c.integer) << c.name;
  }
  EXPECT_DOUBLE_EQ(panel->QueryFloat("f"), 2.5);
  EXPECT_DOUBLE_EQ(panel->QueryDateTime("f"), 2.5);
  EXPECT_DOUBLE_EQ(panel->QueryFloat("i"), 0);
  EXPECT_EQ(panel->QueryText("T"), "a&b=c d");  // names ignore case; values are decoded
  EXPECT_EQ(panel->QueryText("m"), "xy");       // markers never come from outside
  EXPECT_EQ(panel->QueryText("e"), "");
  EXPECT_EQ(panel->QueryObject("o"), panel);
  EXPECT_EQ(panel->QueryObject("missing"), nullptr);
}

TEST_F(Proxy, InheritsFromClassNameStopsAtTExtFunction) {
  TTestWindow window(nullptr);
  EXPECT_TRUE(window.InheritsFromClassName("TTestWindow"));
  EXPECT_TRUE(window.InheritsFromClassName("TTestPanel"));
  EXPECT_FALSE(window.InheritsFromClassName("TExtFunction"));
  EXPECT_FALSE(window.InheritsFromClassName("TExtObject"));
  EXPECT_FALSE(window.InheritsFromClassName("Ext.Window"));
  TExtObject plain(nullptr);
  EXPECT_TRUE(plain.InheritsFromClassName("TExtObject"));
}

TEST_F(Proxy, FreeAndRegistryOwnership) {
  auto* panel = TExtObject::Create<TTestPanel>();
  auto* button = TExtObject::Create<TTestButton>();
  button->Free(true);
  EXPECT_NE(Shown().find("delete O␄1␄;"), std::string::npos);
  EXPECT_FALSE(thread->ExistsReference("O1"));

  // Taken over by a wrapper property: the name stays known, the registry no longer frees it.
  std::unique_ptr<TExtObject> owned = panel->DeleteFromGarbage(true);
  EXPECT_EQ(owned.get(), panel);
  EXPECT_TRUE(thread->ExistsReference("o0"));
  EXPECT_EQ(thread->FindObject("O0"), nullptr);
  panel->Show();  // the name test still passes
  owned.reset();

  // Proxies still registered go with the session (the leak checker watches this).
  TExtObject::Create<TTestPanel>();
  TExtObject::Create<TTestPanel>()->Items()->Add(TExtObject::Create<TTestButton>());
}

TEST_F(Proxy, RegistryNamesIgnoreMarkersAndCase) {
  TExtObject obj(nullptr);
  thread->AddToGarbage(N("1A"), &obj);
  EXPECT_EQ(thread->FindObject("o1a"), &obj);
  EXPECT_TRUE(thread->ExistsReference(N("1a")));
  thread->DeleteFromGarbage("O1A");
  EXPECT_EQ(thread->FindObject("O1A"), nullptr);
  EXPECT_TRUE(thread->ExistsReference("O1A"));
  EXPECT_EQ(thread->FindObject("O2"), nullptr);
}

TEST_F(Proxy, InitKeepsAMethodValueInAVariable) {
  auto* panel = TExtObject::Create<TTestPanel>();
  panel->CallMethod("TTestPanel", "getEl", {});
  auto el = TExtObject::Init<TTestElement>(panel);
  EXPECT_EQ(el->JSName(), N("1"));
  EXPECT_NE(Shown().find("␃/*var*/ O␄1␄=O␄0␄.getEl();"), std::string::npos);
  EXPECT_EQ(Shown().find("O␄0␄.getEl();"), Shown().find("=O␄0␄.getEl();") + 1);  // only there
  EXPECT_TRUE(thread->ExistsReference("O1"));
  EXPECT_EQ(thread->FindObject("O1"), nullptr);
  el->SetStyle("x");  // a statement on a known name
}

}  // namespace
}  // namespace orv::test
