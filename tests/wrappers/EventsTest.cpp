// Event setters and the round trip of a browser event through the session's HandleEvent to
// the handler, with its parameters read by type.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "WrapperFixture.h"
#include "extbridge/wrappers/Ext.h"
#include "extbridge/wrappers/ExtData.h"
#include "extbridge/wrappers/ExtForm.h"
#include "extbridge/wrappers/ExtGrid.h"
#include "extbridge/wrappers/ExtMenu.h"
#include "extbridge/wrappers/ExtUtil.h"

namespace orv::test {
namespace {

// The name as the browser sends it (without the U+0004 brackets).
std::string Sent(const TExtObject* o) {
  std::string s;
  for (char c : o->JSName())
    if (c != '\x04') s += c;
  return s;
}

class Events : public WrapperFixture {
 protected:
  // Delivers an event request for `o` with extra "name=value" pairs.
  void Deliver(TExtObject* o, const std::string& evt, const std::string& pairs) {
    BeginRequest(true, "Ajax=1&IsEvent=1&Obj=" + Sent(o) + "&Evt=" + evt + (pairs.empty() ? "" : "&" + pairs));
    thread->HandleEvent();
  }
};

TEST_F(Events, SetterResetsOldListenersAndBindsTheAjaxEvent) {
  auto* b = TExtObject::CreateWithDefaults<TExtButton>();
  const std::string n = Visible(b->JSName());
  BeginRequest(true);
  b->SetOnClick([](TExtButton*, TExtEventObjectSingleton*) {});
  const std::string bind =
      n + ".on(\"click\",function(P0,P1){return Ext.Ajax.request({url:\"/HandleEvent\","
          "params:\"Ajax=1&IsEvent=1&Obj=" + n + "&Evt=click&This=\"+encodeURIComponent(P0.nm)+"
          "\"&E=\"+encodeURIComponent(P1.nm)+\"\",success:AjaxSuccess,failure:AjaxFailure,"
          "async:false,obj:" + n + ",e:\"click\"});});";
  EXPECT_EQ(Shown(), bind);
  BeginRequest(true);
  b->SetOnClick([](TExtButton*, TExtEventObjectSingleton*) {});
  EXPECT_EQ(Shown(), n + ".events [\"click\"].listeners=[];" + bind);
  BeginRequest(true);
  b->SetOnClick(nullptr);
  EXPECT_EQ(Shown(), n + ".events [\"click\"].listeners=[];");
  EXPECT_FALSE(b->OnClick());
}

TEST_F(Events, ParameterExpressionsOfFieldsAndGrids) {
  auto* g = TExtObject::CreateWithDefaults<TExtGridGridPanel>();
  BeginRequest(true);
  g->SetOnHeaderclick([](TExtGridGridPanel*, int, TExtEventObjectSingleton*) {});
  EXPECT_NE(Shown().find("&ColumnIndex=\"+encodeURIComponent(P1.dataIndex)"), std::string::npos) << Shown();
  auto* r = TExtGridRowSelectionModel::Create<>(nullptr);
  BeginRequest(true);
  r->SetOnRowselect([](TExtGridRowSelectionModel*, int, TExtDataRecord*) {});
  EXPECT_NE(Shown().find(".on(\"select\",function(P0,P1,P2){"), std::string::npos) << Shown();
  EXPECT_NE(Shown().find("&RowIndex=\"+encodeURIComponent(P2)+\"&R=\"+encodeURIComponent(P1.nm)"),
            std::string::npos) << Shown();
}

TEST_F(Events, ButtonClickCallsTheBoxHandlerThenTheButtonsWithTheEventObject) {
  auto* b = TExtObject::CreateWithDefaults<TExtButton>();
  auto* panel = TExtObject::CreateWithDefaults<TExtPanel>();
  std::vector<std::string> calls;
  b->SetOnclick([&](TExtBoxComponent* This) { calls.push_back(This == b ? "box" : "box?"); });
  b->SetOnClick([&](TExtButton* This, TExtEventObjectSingleton* E) {
    calls.push_back(This == b && E == ExtEventObject ? "button" : "button?");
  });
  // E names another registered proxy: the handler gets the event-object singleton anyway.
  Deliver(b, "click", "This=" + Sent(b) + "&E=" + Sent(panel));
  EXPECT_EQ(calls, (std::vector<std::string>{"box", "button"}));
}

TEST_F(Events, ParametersAreReadByType) {
  auto* b = TExtObject::CreateWithDefaults<TExtButton>();
  auto* w = TExtObject::CreateWithDefaults<TExtWindow>();
  auto* f = TExtObject::CreateWithDefaults<TExtFormField>();
  auto* d = TExtObject::CreateWithDefaults<TExtFormDateField>();
  struct Case {
    const char* what;
    TExtObject* target;
    const char* evt;
    std::string pairs;
    std::string expected;
  };
  std::string got;
  b->SetOnToggle([&](TExtButton* This, bool pressed) { got = (This == b ? "b:" : "?:") + std::to_string(pressed); });
  b->SetOnMouseover([&](TExtButton*, TEvent* e) { got = e == nullptr ? "nil" : "obj"; });
  w->SetOnResize([&](TExtWindow*, int width, int height) { got = std::to_string(width) + "x" + std::to_string(height); });
  f->SetOnChange([&](TExtFormField* This, const std::string& nv, const std::string& ov) {
    got = (This == f ? "f:" : "?:") + nv + "<" + ov;
  });
  d->SetOnSelect([&](TExtFormDateField*, double date) { got = std::to_string(date); });
  const Case cases[] = {
      {"bool true", b, "toggle", "This=" + Sent(b) + "&Pressed=true", "b:1"},
      {"bool other text", b, "toggle", "This=" + Sent(b) + "&Pressed=True", "b:0"},
      {"unregistered object", b, "mouseover", "This=" + Sent(b) + "&E=O999", "nil"},
      {"integers", w, "resize", "This=" + Sent(w) + "&Width=640&Height=x1", "640x0"},
      {"texts", f, "change", "This=" + Sent(f) + "&NewValue=a%26b&OldValue=", "f:a&b<"},
      {"date-time", d, "select", "This=" + Sent(d) + "&Date=45000.5", "45000.500000"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    got = "none";
    Deliver(c.target, c.evt, c.pairs);
    EXPECT_EQ(got, c.expected);
  }
}

TEST_F(Events, FrameworkEventsReachTheirHandlers) {
  auto* w = TExtObject::CreateWithDefaults<TExtWindow>();
  auto* g = TExtObject::CreateWithDefaults<TExtGridEditorGridPanel>();
  auto* combo = TExtObject::CreateWithDefaults<TExtFormComboBox>();
  auto* item = TExtObject::CreateWithDefaults<TExtMenuItem>();
  auto* tabs = TExtObject::CreateWithDefaults<TExtTabPanel>();
  auto* rows = TExtGridRowSelectionModel::Create<>(nullptr);
  auto* cells = TExtGridCellSelectionModel::Create<>(nullptr);
  std::vector<std::string> calls;
  auto note = [&](const std::string& s) { calls.push_back(s); };
  static_cast<TExtPanel*>(w)->SetOnActivate([&](TExtPanel* p) { note(p == w ? "panel activate" : "?"); });
  w->SetOnActivate([&](TExtWindow* This) { note(This == w ? "window activate" : "?"); });
  w->SetOnBeforeclose([&](TExtPanel* p) { note(p == w ? "beforeclose" : "?"); });
  w->SetOnClose([&](TExtPanel* p) { note(p == w ? "close" : "?"); });
  g->SetOnCellclick([&](TExtGridGridPanel* This, int row, int col, TExtEventObjectSingleton* e) {
    note((This == g && e == ExtEventObject ? "cell " : "? ") + std::to_string(row) + "," + std::to_string(col));
  });
  g->SetOnHeaderclick([&](TExtGridGridPanel*, int col, TExtEventObjectSingleton*) { note("header " + std::to_string(col)); });
  g->SetOnColumnresize([&](int col, int size) { note("resize " + std::to_string(col) + "," + std::to_string(size)); });
  g->SetOnAfteredit([&](TExtObject* e) { note(e == nullptr ? "afteredit nil" : "afteredit"); });
  rows->SetOnRowselect([&](TExtGridRowSelectionModel* This, int row, TExtDataRecord*) {
    note((This == rows ? "row " : "? ") + std::to_string(row));
  });
  cells->SetOnCellselect([&](TExtGridCellSelectionModel*, int row, int col) {
    note("cellselect " + std::to_string(row) + "," + std::to_string(col));
  });
  combo->SetOnSelect([&](TExtFormComboBox* c, TExtDataRecord*, int index) {
    note((c == combo ? "combo " : "? ") + std::to_string(index));
  });
  item->SetOnClick([&](TExtMenuBaseItem* This, TExtEventObjectSingleton*) { note(This == item ? "item" : "?"); });
  tabs->SetOnTabchange([&](TExtTabPanel*, TExtPanel* tab) { note(tab == w ? "tab" : "tab?"); });

  Deliver(w, "activate", "This=" + Sent(w) + "&P=" + Sent(w));
  Deliver(w, "beforeclose", "P=" + Sent(w));
  Deliver(w, "close", "P=" + Sent(w));
  Deliver(g, "cellclick", "This=" + Sent(g) + "&RowIndex=4&ColumnIndex=2&E=x");
  Deliver(g, "headerclick", "This=" + Sent(g) + "&ColumnIndex=3&E=x");
  Deliver(g, "columnresize", "ColumnIndex=1&NewSize=80");
  Deliver(g, "afteredit", "E=O999");
  Deliver(rows, "select", "This=" + Sent(rows) + "&RowIndex=7&R=O999");
  Deliver(cells, "select", "This=" + Sent(cells) + "&RowIndex=1&ColIndex=5");
  Deliver(combo, "select", "Combo=" + Sent(combo) + "&RecordJS=O999&Index=2");
  Deliver(item, "click", "This=" + Sent(item) + "&E=x");
  Deliver(tabs, "tabchange", "This=" + Sent(tabs) + "&Tab=" + Sent(w));
  Deliver(w, "nosuchevent", "");
  EXPECT_EQ(calls, (std::vector<std::string>{"panel activate", "window activate", "beforeclose", "close",
                                             "cell 4,2", "header 3", "resize 1,80", "afteredit nil", "row 7",
                                             "cellselect 1,5", "combo 2", "item", "tab"}));
}

TEST_F(Events, ClassSpecificParameters) {
  auto* panel = TExtObject::CreateWithDefaults<TExtPanel>();
  auto* el = TExtObject::CreateWithDefaults<TExtElement>();
  auto* other = TExtObject::CreateWithDefaults<TExtWindow>();
  auto* coll = TExtUtilMixedCollection::Create<>(false, nullptr);
  std::vector<std::string> got;
  panel->SetOnBodyresize([&](TExtPanel*, int w, int h) { got.push_back(std::to_string(w) + "x" + std::to_string(h)); });
  panel->SetOnIconchange([&](TExtPanel*, const std::string& a, const std::string& b) { got.push_back(a + "," + b); });
  el->SetOnClick([&](TExtEventObjectSingleton* e, THTMLElement* t, TExtObject* o) {
    got.push_back(std::string(e == ExtEventObject ? "E" : "?") + (t ? "T" : "-") + (o == other ? "O" : "?"));
  });
  ExtHistory->SetOnReady([&](TExtHistorySingleton* h) { got.push_back(h == ExtHistory ? "history" : "?"); });
  coll->SetOnClear([&] { got.push_back("clear"); });
  coll->SetOnReplace([&](const std::string& key, TExtObject* old, TExtObject* now) {
    got.push_back(key + (old == panel ? ":panel" : ":?") + (now == nullptr ? ":nil" : ":?"));
  });
  Deliver(panel, "bodyresize", "P=" + Sent(panel) + "&Width=x&Height=20");
  Deliver(panel, "iconchange", "P=" + Sent(panel) + "&The=new&The_=old");
  Deliver(el, "click", "E=" + Sent(panel) + "&T=O999&O=" + Sent(other));
  BeginRequest(true, "Ajax=1&IsEvent=1&Evt=ready&The=O999");
  ExtHistory->HandleEvent("ready");
  Deliver(coll, "add", "Index=1&O=" + Sent(panel) + "&Key=k");  // OnAdd is not assigned
  Deliver(coll, "clear", "");
  Deliver(coll, "replace", "Key=k&Old=" + Sent(panel) + "&New=O999");
  EXPECT_EQ(got, (std::vector<std::string>{"0x20", "new,old", "E-O", "history", "clear", "k:panel:nil"}));
  ExtHistory->SetOnReady(nullptr);
}

TEST_F(Events, AnEventWithoutItsHandlerCallsNothingElse) {
  auto* c = TExtObject::CreateWithDefaults<TExtBoxComponent>();
  int hides = 0;
  c->SetOnHide([&](TExtComponent* This) { hides += This == c; });
  c->SetOnRender([&](TExtComponent*) { ADD_FAILURE() << "render called"; });
  Deliver(c, "added", "This=" + Sent(c));
  Deliver(c, "hide", "This=" + Sent(c));
  EXPECT_EQ(hides, 1);
}

}  // namespace
}  // namespace orv::test
