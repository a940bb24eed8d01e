// Golden texts of the wrapper member shapes: declarations, config options by value type,
// the two roads, assignments, method calls, constructors and singleton members.
#include <gtest/gtest.h>

#include <functional>

#include "WrapperFixture.h"
#include "extbridge/core/BridgeTexts.h"
#include "extbridge/core/ExtObjectList.h"
#include "extbridge/wrappers/Ext.h"
#include "extbridge/wrappers/ExtData.h"
#include "extbridge/wrappers/ExtForm.h"
#include "extbridge/wrappers/ExtGrid.h"
#include "extbridge/wrappers/ExtMenu.h"
#include "extbridge/wrappers/ExtUtil.h"

namespace orv::test {
namespace {

using MemberShapes = WrapperFixture;

std::string Nm(const TExtObject* o) { return Visible(o->JSName()); }

template <class T>
T* New() {
  return TExtObject::CreateWithDefaults<T>();
}

// The open declaration of `o` with the given config text inside its braces.
std::string Declared(const TExtObject* o, const std::string& js, const std::string& config) {
  return "␃/*var*/ " + Nm(o) + "=new " + js + "({" + config + "/*" + Nm(o) + "*/});";
}

TEST_F(MemberShapes, DeclarationNamesTheObjectAndAppliesItsOwnDefaults) {
  auto* w = New<TExtWindow>();
  EXPECT_EQ(Shown().substr(0, Declared(w, "Ext.Window", "").size()), Declared(w, "Ext.Window", ""));
  EXPECT_NE(Shown().find(Nm(w) + ".nm=\"" + Nm(w) + "\";"), std::string::npos);
  // The window's own fields hold its defaults; the panel's redeclared ones keep theirs.
  EXPECT_TRUE(w->Closable());
  EXPECT_EQ(w->BaseCls(), "x-window");
  EXPECT_FALSE(static_cast<TExtPanel*>(w)->Closable());
  EXPECT_EQ(static_cast<TExtPanel*>(w)->BaseCls(), "x-panel");
  // Sub-objects are named after their owner and emit nothing.
  EXPECT_EQ(Visible(w->Body()->JSName()), Nm(w) + ".body");
  EXPECT_EQ(Visible(w->Items()->JSName()).substr(0, 4), "O␄");
}

struct ConfigCase {
  const char* what;
  std::function<TExtObject*()> make;  // creates the object and sets one property
  const char* js;
  const char* config;
};

TEST_F(MemberShapes, ConfigOptionsByValueType) {
  const ConfigCase cases[] = {
      {"string", [] { auto* b = New<TExtButton>(); b->WriteText("OK"); return b; }, "Ext.Button", "text:\"OK\""},
      {"empty string", [] { auto* p = New<TExtPanel>(); p->SetBaseCls(""); return p; }, "Ext.Panel", "baseCls:\"\""},
      {"bool", [] { auto* w = New<TExtWindow>(); w->SetModal(true); return w; }, "Ext.Window", "modal:true"},
      {"int", [] { auto* t = New<TExtTabPanel>(); t->SetActiveTabNumber(0); return t; }, "Ext.TabPanel", "activeTab:0"},
      {"double", [] { auto* c = New<TExtContainer>(); c->SetColumnWidth(0.5); return c; }, "Ext.Container", "columnWidth:0.5"},
      {"enum xtype", [] { auto* c = New<TExtComponent>(); c->SetXtype(xtViewPort); return c; }, "Ext.Component", "xtype:\"viewport\""},
      {"enum xtype tbbutton", [] { auto* c = New<TExtComponent>(); c->SetXtype(xtTBButton); return c; }, "Ext.Component", "xtype:\"tbbutton\""},
      {"enum region", [] { auto* c = New<TExtBoxComponent>(); c->SetRegion(rgWest); return c; }, "Ext.Component", "region:\"west\""},
      {"enum layout", [] { auto* c = New<TExtContainer>(); c->SetLayout(lyHbox); return c; }, "Ext.Container", "layout:\"hbox\""},
      {"layout string", [] { auto* c = New<TExtContainer>(); c->SetLayoutString("border"); return c; }, "Ext.Container", "layout:\"border\""},
      {"enum align", [] { auto* c = New<TExtGridColumn>(); c->SetAlign(alRight); return c; }, "Ext.grid.Column", "align:\"right\""},
      {"enum button align", [] { auto* p = New<TExtPanel>(); p->SetButtonAlign(baLeft); return p; }, "Ext.Panel", "buttonAlign:\"left\""},
      {"enum input type", [] { auto* f = New<TExtFormField>(); f->SetInputType(itPassword); return f; }, "Ext.form.Field", "inputType:\"password\""},
      {"type suffix key", [] { auto* b = New<TExtButton>(); b->SetTypeJS("submit"); return b; }, "Ext.Button", "typeJS:\"submit\""},
      {"regexp", [] { auto* f = New<TExtFormTextField>(); f->SetMaskRe(TRegExp("[0-9]")); return f; }, "Ext.form.TextField", "maskRe:/[0-9]/"},
      {"date-time", [] { auto* f = New<TExtFormDateField>(); f->WriteMaxValue(45000.5); return f; }, "Ext.form.DateField", "maxValue:45000.5"},
      {"two options", [] { auto* w = New<TExtWindow>(); w->SetCloseAction("hide"); w->SetResizable(false); return w; }, "Ext.Window", "closeAction:\"hide\",resizable:false"},
  };
  for (const ConfigCase& c : cases) {
    SCOPED_TRACE(c.what);
    BeginRequest(false);
    TExtObject* o = c.make();
    EXPECT_NE(Shown().find(Declared(o, c.js, c.config)), std::string::npos) << Shown();
  }
}

TEST_F(MemberShapes, ObjectAndFunctionValues) {
  auto* panel = New<TExtPanel>();
  auto* button = New<TExtButton>();
  auto* menu = New<TExtMenuMenu>();
  std::size_t mark = Buffer().size();
  // An object value leaves the registry's freeing duty but keeps its name known.
  button->SetMenu_(menu);
  EXPECT_EQ(Since(mark), Nm(button) + ".menu=" + Nm(menu) + ";");
  EXPECT_EQ(thread->FindObject(menu->JSName()), nullptr);
  EXPECT_TRUE(thread->ExistsReference(menu->JSName()));
  EXPECT_EQ(button->Menu_(), menu);
  // A function value is written as its function text and stays registered.
  TExtFunction* fn = panel->JSFunction("a", "return a;");
  button->SetToggleHandler(fn);
  EXPECT_NE(Shown().find("toggleHandler:function(a){return a;}"), std::string::npos);
  // HtmlObject and Html write the same key.
  panel->SetHtml("<b>");
  panel->SetHtmlObject(panel->JSObject("tag:1"));
  EXPECT_NE(Shown().find("html:\"\\x3Cb\\x3E\",html:{tag:1}/*" + Nm(panel) + "*/"), std::string::npos);
}

struct RoadCase {
  const char* what;
  std::function<TExtObject*()> make;
  std::function<void(TExtObject*)> set;
  const char* config;  // while declared
  const char* call;    // in a later request, after the JS name
};

TEST_F(MemberShapes, TwoRoadPropertiesBothRoads) {
  const RoadCase cases[] = {
      {"button text", [] { return New<TExtButton>(); }, [](TExtObject* o) { static_cast<TExtButton*>(o)->WriteText("OK"); }, "text:\"OK\"", ".setText(\"OK\");"},
      {"button icon", [] { return New<TExtButton>(); }, [](TExtObject* o) { static_cast<TExtButton*>(o)->WriteIcon("i.png"); }, "icon:\"i.png\"", ".setIcon(\"i.png\");"},
      {"button tooltip", [] { return New<TExtButton>(); }, [](TExtObject* o) { static_cast<TExtButton*>(o)->WriteTooltip("t"); }, "tooltip:\"t\"", ".setTooltip(\"t\");"},
      {"component disabled", [] { return New<TExtComponent>(); }, [](TExtObject* o) { static_cast<TExtComponent*>(o)->WriteDisabled(true); }, "disabled:true", ".setDisabled(true);"},
      {"box height", [] { return New<TExtBoxComponent>(); }, [](TExtObject* o) { static_cast<TExtBoxComponent*>(o)->WriteHeight(300); }, "height:300", ".setHeight(300);"},
      {"box width", [] { return New<TExtBoxComponent>(); }, [](TExtObject* o) { static_cast<TExtBoxComponent*>(o)->WriteWidth(20); }, "width:20", ".setWidth(20);"},
      {"box auto scroll", [] { return New<TExtBoxComponent>(); }, [](TExtObject* o) { static_cast<TExtBoxComponent*>(o)->WriteAutoScroll(true); }, "autoScroll:true", ".setAutoScroll(true);"},
      {"panel title", [] { return New<TExtPanel>(); }, [](TExtObject* o) { static_cast<TExtPanel*>(o)->WriteTitle("T"); }, "title:\"T\"", ".setTitle(\"T\",\"\");"},
      {"tab panel active tab", [] { return New<TExtTabPanel>(); }, [](TExtObject* o) { static_cast<TExtTabPanel*>(o)->WriteActiveTab("t1"); }, "activeTab:\"t1\"", ".setActiveTab(\"t1\");"},
      {"window animate target", [] { return New<TExtWindow>(); }, [](TExtObject* o) { static_cast<TExtWindow*>(o)->WriteAnimateTarget("el"); }, "animateTarget:\"el\"", ".setAnimateTarget(\"el\");"},
      {"field value", [] { return New<TExtFormField>(); }, [](TExtObject* o) { static_cast<TExtFormField*>(o)->WriteValue("v"); }, "value:\"v\"", ".setValue(\"v\");"},
      {"field read-only", [] { return New<TExtFormField>(); }, [](TExtObject* o) { static_cast<TExtFormField*>(o)->WriteReadOnly(true); }, "readOnly:true", ".setReadOnly(true);"},
      {"trigger editable", [] { return New<TExtFormTriggerField>(); }, [](TExtObject* o) { static_cast<TExtFormTriggerField*>(o)->WriteEditable(false); }, "editable:false", ".setEditable(false);"},
      {"number max", [] { return New<TExtFormNumberField>(); }, [](TExtObject* o) { static_cast<TExtFormNumberField*>(o)->WriteMaxValue(9); }, "maxValue:9", ".setMaxValue(9);"},
      {"label text", [] { return New<TExtFormLabel>(); }, [](TExtObject* o) { static_cast<TExtFormLabel*>(o)->WriteText("L"); }, "text:\"L\"", ".setText(\"L\",false);"},
      {"text item", [] { return New<TExtToolbarTextItem>(); }, [](TExtObject* o) { static_cast<TExtToolbarTextItem*>(o)->WriteText("S"); }, "text:\"S\"", ".setText(\"S\");"},
      {"menu item text", [] { return New<TExtMenuItem>(); }, [](TExtObject* o) { static_cast<TExtMenuItem*>(o)->WriteText("Open"); }, "text:\"Open\"", ".setText(\"Open\");"},
      {"date min", [] { return New<TExtFormDateField>(); }, [](TExtObject* o) { static_cast<TExtFormDateField*>(o)->WriteMinValue(2.5); }, "minValue:2.5", ".setMinValue(2.5);"},
      {"time max", [] { return New<TExtFormTimeField>(); }, [](TExtObject* o) { static_cast<TExtFormTimeField*>(o)->WriteMaxValue(0.25); }, "maxValue:0.25", ".setMaxValue(0.25);"},
      {"button handler", [] { return New<TExtButton>(); }, [](TExtObject* o) { static_cast<TExtButton*>(o)->WriteHandler(o->JSFunction("", "f();")); }, "handler:function(){f();}", ".setHandler(function(){f();});"},
  };
  for (const RoadCase& c : cases) {
    SCOPED_TRACE(c.what);
    BeginRequest(false);
    TExtObject* o = c.make();
    c.set(o);
    EXPECT_NE(Shown().find(std::string(c.config) + "/*" + Nm(o) + "*/"), std::string::npos) << Shown();
    BeginRequest(true);
    c.set(o);
    EXPECT_EQ(Shown(), Nm(o) + c.call);
  }
}

TEST_F(MemberShapes, ConfigOnlyPropertyLaterFailsButKeepsTheValue) {
  auto* b = New<TExtButton>();
  BeginRequest(true);
  try {
    b->WriteDisabled(true);
    FAIL() << "no error";
  } catch (const EExtError& e) {
    EXPECT_EQ(std::string(e.what()).rfind(std::string(texts::kConfigOptionPrefix), 0), 0u) << e.what();
  }
  EXPECT_TRUE(b->Disabled());
  // Written through the component, the inherited property takes its method road.
  static_cast<TExtComponent*>(b)->WriteDisabled(true);
  EXPECT_EQ(Shown(), Nm(b) + ".setDisabled(true);");
  EXPECT_TRUE(static_cast<TExtComponent*>(b)->Disabled());
}

TEST_F(MemberShapes, AssignmentsAtAnyTime) {
  auto* p = New<TExtPanel>();
  auto* item = New<TExtMenuItem>();
  auto* sub = New<TExtMenuMenu>();
  auto* bar = New<TExtPagingToolbar>();
  std::size_t mark = Buffer().size();
  p->SetCollapsed_(true);
  bar->SetCursor(40);
  EXPECT_EQ(Since(mark), Nm(p) + ".collapsed=true;" + Nm(bar) + ".cursor=40;");
  // Menu inserts a config option; Menu_ assigns.
  item->SetMenu(sub);
  EXPECT_NE(Shown().find("menu:" + Nm(sub) + "/*" + Nm(item) + "*/"), std::string::npos);
  BeginRequest(true);
  auto* sub2 = New<TExtMenuMenu>();
  mark = Buffer().size();
  item->SetMenu_(sub2);
  EXPECT_EQ(Since(mark), Nm(item) + ".menu=" + Nm(sub2) + ";");
}

TEST_F(MemberShapes, MethodCalls) {
  auto* w = New<TExtWindow>();
  auto* m = New<TExtMenuMenu>();
  auto* t = New<TExtTabPanel>();
  auto* f = New<TExtFormTextField>();
  auto* c = New<TExtContainer>();
  auto* b = New<TExtButton>();
  TExtObjectList* xy = w->JSArray("10,20");
  struct Case {
    std::function<void()> call;
    std::string text;
  } cases[] = {
      {[&] { w->Show("body", nullptr, nullptr); }, Nm(w) + ".show(\"body\");"},
      {[&] { w->Close(); }, Nm(w) + ".close();"},
      {[&] { w->Maximize(); }, Nm(w) + ".maximize();"},
      {[&] { w->Show(); }, Nm(w) + ".show();"},
      {[&] { w->Focus(true, 10); }, Nm(w) + ".focus(true,10);"},
      {[&] { m->ShowAt(xy, nullptr); }, Nm(m) + ".showAt([10,20],{});"},
      {[&] { m->Show("el", "tl", nullptr); }, Nm(m) + ".show(\"el\",\"tl\");"},
      {[&] { t->SetActiveTab(0); }, Nm(t) + ".setActiveTab(0);"},
      {[&] { t->SetActiveTab("x"); }, Nm(t) + ".setActiveTab(\"x\");"},
      {[&] { f->SelectText(1, 3); }, Nm(f) + ".selectText(1,3);"},
      {[&] { c->Add(b); }, Nm(c) + ".add(" + Nm(b) + ");"},
      {[&] { c->Remove(b, false); }, Nm(c) + ".remove(" + Nm(b) + ",false);"},
      {[&] { b->Toggle(true, false); }, Nm(b) + ".toggle(true,false);"},
      {[&] { c->Update("<p>", false, nullptr); }, Nm(c) + ".update(\"\\x3Cp\\x3E\",false);"},
      {[&] { c->FireEvent("x", xy); }, Nm(c) + ".fireEvent(\"x\",[10,20]);"},
      {[&] { c->On("click", nullptr, nullptr, nullptr); }, Nm(c) + ".on(\"click\");"},
  };
  for (Case& k : cases) {
    std::size_t mark = Buffer().size();
    k.call();
    EXPECT_EQ(Since(mark), k.text);
  }
}

TEST_F(MemberShapes, ChainedCallOnAMethodResult) {
  auto* store = New<TExtDataStore>();
  std::size_t mark = Buffer().size();
  // A record method on the store's getAt value: one statement, chained.
  TExtDataRecord::EmitSetJS(*store->GetAt(3), "val", "x");
  EXPECT_EQ(Since(mark), Nm(store) + ".getAt(3).set(\"val\",\"x\");");
  mark = Buffer().size();
  TExtDataRecord::EmitCommit(*store->GetAt(1), false);
  EXPECT_EQ(Since(mark), Nm(store) + ".getAt(1).commit(false);");
}

TEST_F(MemberShapes, ConstructorKinds) {
  // Plain values: the marker stands before ")", and a config option is refused clearly.
  auto* runner = TExtUtilTaskRunner::Create<>(50);
  EXPECT_NE(Shown().find("␃/*var*/ " + Nm(runner) + "=new Ext.util.TaskRunner(50/*" + Nm(runner) + "*/);"),
            std::string::npos);
  std::size_t mark = Buffer().size();
  runner->Start(runner->JSObject("run:f"));
  EXPECT_EQ(Since(mark), Nm(runner) + ".start({run:f});");
  auto* meta = New<TExtUtilObservable>();
  auto* writer = TExtDataDataWriter::Create<>(meta, nullptr);
  EXPECT_NE(Shown().find("=new Ext.data.DataWriter(" + Nm(meta) + "/*" + Nm(writer) + "*/);"), std::string::npos);
  // A config object given by name: options cannot follow it; given as a literal they can.
  auto* rows = TExtGridRowSelectionModel::Create<>(meta);
  EXPECT_NE(Shown().find("=new Ext.selection.RowModel(" + Nm(meta) + "/*" + Nm(rows) + "*/);"), std::string::npos);
  try {
    rows->SetSingleSelect(true);
    ADD_FAILURE() << "no error";
  } catch (const EExtError& e) {
    EXPECT_NE(std::string(e.what()).find("whose constructor takes plain values"), std::string::npos) << e.what();
  }
  EXPECT_TRUE(rows->SingleSelect());
  auto* literal = TExtGridRowSelectionModel::Create<>(runner->JSObject("singleSelect:true"));
  literal->SetMoveEditorOnEnter(false);
  EXPECT_NE(Shown().find("=new Ext.selection.RowModel({singleSelect:true,moveEditorOnEnter:false/*" + Nm(literal) + "*/});"),
            std::string::npos);
  auto* cells = TExtGridCellSelectionModel::Create<>(nullptr);
  EXPECT_NE(Shown().find("=new Ext.selection.CellModel({/*" + Nm(cells) + "*/});"), std::string::npos);
  auto* rows2 = TExtGridRowSelectionModel::Create<>(nullptr);
  rows2->SetSingleSelect(true);
  EXPECT_NE(Shown().find("({singleSelect:true/*" + Nm(rows2) + "*/})"), std::string::npos);
  // The static factory assigns the constructor the browser returns.
  TExtObjectList* fields = runner->JSArray("\"a\",\"b\"");
  auto* rec = TExtDataRecord::Create<>(fields);
  EXPECT_NE(Shown().find("␃/*var*/ " + Nm(rec) + "= Ext.data.Record.create([\"a\",\"b\"]/*" + Nm(rec) + "*/);"),
            std::string::npos);
}

TEST_F(MemberShapes, SingletonsEmitOnTheirGlobalName) {
  std::size_t mark = Buffer().size();
  ExtMenuMenuMgr->HideAll();
  ExtMenuMenuMgr->Get(static_cast<TExtObject*>(nullptr));
  ExtFormVTypes->SetAlphaText("letters");
  ExtFormVTypes->SetAlphaMask(TRegExp("[a-z]"));
  EXPECT_EQ(Since(mark),
            "Ext.menu.MenuMgr.hideAll();Ext.menu.MenuMgr.get({});"
            "Ext.form.VTypes.alphaText=\"letters\";Ext.form.VTypes.alphaMask=/[a-z]/;");
  EXPECT_EQ(ExtFormVTypes->AlphaText(), "letters");
  // Inherited members address the singleton's own global.
  mark = Buffer().size();
  ExtTaskMgr->StopAll();
  ExtWindowMgr->SetZseed(100);
  EXPECT_EQ(Since(mark), "Ext.TaskMgr.stopAll();Ext.WindowMgr.zseed=100;");
}

TEST_F(MemberShapes, ClassesOfTheirOwnShape) {
  // The element assigns every property, even while declared, and names two methods apart.
  auto* el = New<TExtElement>();
  std::size_t mark = Buffer().size();
  el->SetDefaultUnit(cssPerc);
  el->SetDefaultUnit(cssnone);
  el->SetId("e1");
  el->IsJS("div");
  el->SetJS(nullptr, true);
  el->SetXY(el->JSArray("1,2"), static_cast<TExtObject*>(nullptr));
  EXPECT_EQ(Since(mark), Nm(el) + ".defaultUnit=\"%\";" + Nm(el) + ".defaultUnit=\"\";" + Nm(el) +
                             ".id=\"e1\";" + Nm(el) + ".is(\"div\");" + Nm(el) + ".set({},true);" + Nm(el) +
                             ".setXY([1,2],{});");
  // Collections and templates take plain constructor values.
  auto* coll = TExtUtilMixedCollection::Create<>(true, nullptr);
  EXPECT_NE(Shown().find("=new Ext.util.MixedCollection(true/*" + Nm(coll) + "*/);"), std::string::npos);
  auto* tpl = TExtTemplate::Create<>("<b>{x}</b>");
  EXPECT_NE(Shown().find("=new Ext.Template(\"\\x3Cb\\x3E{x}\\x3C/b\\x3E\"/*" + Nm(tpl) + "*/);"),
            std::string::npos) << Shown();
  EXPECT_THROW(tpl->SetCompiled(true), EExtError);
  mark = Buffer().size();
  tpl->SetDisableFormats_(true);
  tpl->SetRe_(TRegExp("/x/"));
  EXPECT_EQ(Since(mark), Nm(tpl) + ".disableFormats=true;" + Nm(tpl) + ".re=/x/;");
  // The Ajax singleton's defaults are stored only; its properties assign.
  EXPECT_EQ(ExtAjax->Timeout(), 30000);
  EXPECT_EQ(ExtAjax->Method(), "POST");
  mark = Buffer().size();
  ExtAjax->SetTimeout(60000);
  ExtUtilFormat->Ellipsis("long text", 10, true);
  ExtUtilCookies->SetJS("n", "v", nullptr, "/", "d", false);
  EXPECT_EQ(Since(mark),
            "Ext.Ajax.timeout=60000;Ext.util.Format.ellipsis(\"long text\",10,true);"
            "Ext.util.Cookies.set(\"n\",\"v\",\"/\",\"d\",false);");
  EXPECT_EQ(TExtDataTypesSingleton::STRINGJS()->JSName(), "Ext.data.Types.STRINGJS");
}

TEST_F(MemberShapes, FreeingFreesSubObjectsAndAssignedObjectsWithoutJavaScript) {
  auto* panel = New<TExtPanel>();
  auto* menu = New<TExtMenuMenu>();
  auto* button = TExtObject::AddTo<TExtButton>(panel->Items());
  button->SetMenu_(menu);  // the button owns the menu now
  panel->SetDd(panel->JSObject("x:1"));  // a holder the panel already owns: referred to only
  BeginRequest(true);
  panel->Free(false);
  EXPECT_EQ(Shown(), "");
  // Free(true) emits the component's destroy call first.
  auto* other = New<TExtWindow>();
  const std::string name = Nm(other);
  std::size_t mark = Buffer().size();
  other->Free(true);
  EXPECT_EQ(Since(mark), name + ".destroy();");
}

}  // namespace
}  // namespace orv::test
