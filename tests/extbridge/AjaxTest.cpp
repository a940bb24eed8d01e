// Ajax requests and event dispatch: the request texts, the parameter encoding the browser
// and the server agree on, method URLs and the session's event entry point.
#include "BridgeFixture.h"
#include "TestProxies.h"
#include "extbridge/core/BridgeTexts.h"

namespace orv::test {
namespace {

using Ajax = BridgeFixture;

class TDownloadThread : public TPlainThread {
 public:
  using TPlainThread::TPlainThread;
  void Export() {}
  void ListPublished(std::vector<TPublishedMethod>& out) const override {
    TPlainThread::ListPublished(out);
    out.push_back({"Export", Published(&TDownloadThread::Export)});
  }
};

TEST_F(Ajax, BuildAjaxParamsGoldenTexts) {
  TExtObject obj(nullptr);
  struct Case {
    TExtArgs params;
    std::string expected;
  };
  const Case cases[] = {
      {{"a", 1, "b", true, "c", 2.5}, "a=1&b=true&c=2.5"},
      // Literal values travel percent-encoded; the server decodes them.
      {{"q", "x y&z"}, "q=x%20y%26z"},
      {{"q", "50%"}, "q=50%25"},
      {{"q", "\"/*\xC3\xA4"}, "q=%22%2F*%C3%A4"},
      // Browser expressions are encoded by the browser.
      {{"p", "%1"}, "p=\"+encodeURIComponent(%1)+\""},
      {{"p", "%0.nm"}, "p=\"+encodeURIComponent(%0.nm)+\""},
      {{"s", "%Sel.toString()"}, "s=\"+encodeURIComponent(Sel.toString())+\""},
      {{TExtArg::Char("E"), "%1.nm"}, "E=\"+encodeURIComponent(%1.nm)+\""},
      {{"c", TExtArg::Char("&")}, "c=%26"},
      {{"n", 5LL, "p", TExtArg::Pointer()}, "n=5&p="},
  };
  for (const auto& c : cases) EXPECT_EQ(obj.BuildAjaxParams("M", "M", c.params), c.expected);
}

TEST_F(Ajax, InvalidParameterNameStopsTheEncoding) {
  auto* button = TExtObject::Create<TTestButton>();
  Buffer().clear();
  EXPECT_EQ(button->BuildAjaxParams("Save", "", {"a", 1, 5, "x", "b", 2}), "a=1");
  EXPECT_EQ(Buffer(),
            "Ext.Msg.show({title:\"Error\",msg:\"Ajax method: Save has an invalid parameter "
            "name in place #3\",icon:Ext.Msg.ERROR,buttons:Ext.Msg.OK});");
  Buffer().clear();
  EXPECT_EQ(button->BuildAjaxParams("Save", "", {5, "x"}), "");
  EXPECT_NE(Buffer().find("in place #1"), std::string::npos);
}

TEST_F(Ajax, ParamListInterceptDropsOrChangesElements) {
  TExtObject obj(nullptr);
  obj.FAjaxParamListIntercept = [](const std::string& method, int no, TExtArg& p) {
    EXPECT_EQ(method, "click");
    if (no == 1) p = TExtArg("changed");
    return no < 2;
  };
  EXPECT_EQ(obj.BuildAjaxParams("HandleEvent", "click", {"a", "v", "b", "w"}), "a=changed");
}

TEST_F(Ajax, EventListenerText) {
  auto* button = TExtObject::Create<TTestButton>();
  Buffer().clear();
  TExtObject* request = button->Ajax("click", {"This", "%0.nm", TExtArg::Char("E"), "%1.nm"}, true);
  EXPECT_EQ(Visible(button->EncodeArgs({request, true})),
            "function(P0,P1){return Ext.Ajax.request({url:\"/HandleEvent\",params:\"Ajax=1&"
            "IsEvent=1&Obj=O␄0␄&Evt=click&This=\"+encodeURIComponent(P0.nm)+\"&E=\"+"
            "encodeURIComponent(P1.nm)+\"\",success:AjaxSuccess,failure:AjaxFailure,async:false,"
            "obj:O␄0␄,e:\"click\"});}");
  EXPECT_EQ(Buffer(), "");

  button->FAsyncCall = true;
  button->FAjaxIntercept = [](TExtObject*, const std::string& m) { return "X(\"" + m + "\")"; };
  button->Ajax("click", {}, true);
  EXPECT_EQ(Visible(Buffer()),
            "Ext.Ajax.request({url:\"/HandleEvent\",params:\"Ajax=1&IsEvent=1&Obj=O␄0␄&Evt=click&"
            "\"+X(\"click\"),success:AjaxSuccess,failure:AjaxFailure,obj:O␄0␄,e:\"click\"});");
}

TEST_F(Ajax, ListenerSubscriptionThroughTheButton) {
  auto* button = TExtObject::Create<TTestButton>();
  Buffer().clear();
  button->SetOnClick([](TTestButton*, const std::string&) {});
  button->SetOnClick(nullptr);
  EXPECT_EQ(Visible(Buffer()),
            "O␄0␄.on(\"click\",function(P0){return Ext.Ajax.request({url:\"/HandleEvent\","
            "params:\"Ajax=1&IsEvent=1&Obj=O␄0␄&Evt=click&This=\"+encodeURIComponent(P0.nm)+"
            "\"&V=\",success:AjaxSuccess,failure:AjaxFailure,async:false,obj:O␄0␄,e:\"click\"});});"
            "O␄0␄.events [\"click\"].listeners=[];");
}

TEST_F(Ajax, MethodURIs) {
  TExtObject obj(nullptr);
  EXPECT_EQ(obj.MethodURI("HandleEvent", {}), "/HandleEvent");
  EXPECT_EQ(obj.MethodURI("HandleEvent", {"a", 1}), "/HandleEvent?a=1");
  EXPECT_EQ(obj.MethodURI("/x"), "/x");
  EXPECT_EQ(obj.MethodURI(Published(&TExtThread::HandleEvent)), "/HandleEvent");
  BeginRequest(false, "SCRIPT_NAME=/app");
  EXPECT_EQ(obj.MethodURI("HandleEvent"), "/app/HandleEvent");
}

TEST_F(Ajax, PublishedOperations) {
  auto session = std::make_unique<TDownloadThread>();
  SetCurrentSession(session.get());
  session->FCurrentRequest = &request;
  auto* button = TExtObject::Create<TTestButton>();
  TExtFunction* download = button->RequestDownload(Published(&TDownloadThread::Export), {"f", "csv"});
  EXPECT_EQ(download->JSName(), "function(){Download.src=\"/Export?f=csv\";}");
  EXPECT_EQ(button->RequestDownload(Published(&TDownloadThread::Export))->JSName(),
            "function(){Download.src=\"/Export\";}");

  session->Response.clear();
  button->Ajax(Published(&TDownloadThread::Export), std::string("a:1"));
  EXPECT_EQ(session->Response,
            "Ext.Ajax.request({url:\"/Export\",params:{Ajax:1,a:1},success:AjaxSuccess,"
            "failure:AjaxFailure,async:false});");

  session->Response.clear();
  button->Ajax(Published(&TDownloadThread::Export), TExtArgs{"k", 2});
  EXPECT_EQ(Visible(session->Response),
            "Ext.Ajax.request({url:\"/Export\",params:\"Ajax=1&k=2\",success:AjaxSuccess,"
            "failure:AjaxFailure,async:false,obj:O␄0␄,e:\"Export\"});");

  // Not published by this session's class.
  session->Response.clear();
  SetCurrentSession(thread.get());
  button->Ajax(Published(&TDownloadThread::Export));
  EXPECT_EQ(thread->Response,
            "Ext.Msg.show({title:\"Error\",msg:\"Ajax method not published\",icon:Ext.Msg.ERROR,"
            "buttons:Ext.Msg.OK});");
  SetCurrentSession(session.get());
  session.reset();
  SetCurrentSession(thread.get());
}

class TSelectionModel : public TExtFunction {
 public:
  static inline const TExtClassInfo ClassInfo = {"TExtGridRowSelectionModel", &TExtFunction::ClassInfo};
  using TExtFunction::TExtFunction;
  const TExtClassInfo& ExtClass() const override { return ClassInfo; }
};

TEST_F(Ajax, SelectionIsSentAsOneParameter) {
  TDownloadThread session;
  SetCurrentSession(&session);
  session.FCurrentRequest = &request;
  auto* button = TExtObject::Create<TTestButton>();
  auto* selection = TExtObject::Create<TSelectionModel>();
  std::string before = session.Response;
  button->AjaxSelection(selection, "id", Published(&TDownloadThread::Export), "ids", {"x", 1});
  EXPECT_FALSE(IsCapturing());
  const std::string captured =
      "var Sel=[];O␄1␄.each(function(Rec){Sel.push(Rec.get(\"id\"));});"
      "Ext.Ajax.request({url:\"/Export\",params:\"Ajax=1&ids=\"+encodeURIComponent("
      "Sel.toString())+\"&x=1\",success:AjaxSuccess,failure:AjaxFailure,async:false,obj:O␄1␄,"
      "e:\"\"});";
  EXPECT_EQ(Visible(session.Response), Visible(before) + captured);
  EXPECT_EQ(Visible(button->EncodeArgs({button, true})),
            "function(){var Sel=[];O␄1␄.each(function(Rec){Sel.push(Rec.get(\"id\"));});return "
            "Ext.Ajax.request({url:\"/Export\",params:\"Ajax=1&ids=\"+encodeURIComponent("
            "Sel.toString())+\"&x=1\",success:AjaxSuccess,failure:AjaxFailure,async:false,"
            "obj:O␄1␄,e:\"\"});}");
  EXPECT_EQ(session.Response, before);
  SetCurrentSession(thread.get());
}

class EventDispatch : public BridgeFixture {
 protected:
  void SetUp() override {
    BridgeFixture::SetUp();
    button = TExtObject::Create<TTestButton>();
    button->SetOnClick([this](TTestButton* b, const std::string& v) {
      clickedBy = b;
      value = v;
    });
  }
  TTestButton* button = nullptr;
  TTestButton* clickedBy = nullptr;
  std::string value = "(none)";
};

TEST_F(EventDispatch, EventReachesTheHandlerWithDecodedValues) {
  BeginRequest(true, "Ajax=1&IsEvent=1&Obj=O0&Evt=click&This=O0&V=a%26b%3Dc%25%2B%22%C3%A4");
  thread->HandleEvent();
  EXPECT_EQ(clickedBy, button);
  EXPECT_EQ(value, "a&b=c%+\"\xC3\xA4");
}

TEST_F(EventDispatch, IsEventMustBeOne) {
  BeginRequest(true, "IsEvent=0&Obj=O0&Evt=click");
  thread->HandleEvent();
  EXPECT_EQ(value, "(none)");
  EXPECT_EQ(Buffer(), "");
}

TEST_F(EventDispatch, InterceptComesFirst) {
  std::vector<std::string> seen;
  button->FHandleEventIntercept = [&](TExtObject* obj, const std::string& evt) {
    seen.push_back(evt);
    return evt == "stop";
  };
  BeginRequest(true, "IsEvent=1&Obj=O0&Evt=stop");
  thread->HandleEvent();
  BeginRequest(true, "IsEvent=1&Obj=O0&Evt=click&V=go");
  thread->HandleEvent();
  EXPECT_EQ(seen, (std::vector<std::string>{"stop", "click"}));
  EXPECT_EQ(value, "go");
}

TEST_F(EventDispatch, UnknownObject) {
  BeginRequest(true, "IsEvent=1&Obj=O99&Evt=DATA");
  thread->HandleEvent();
  EXPECT_EQ(Buffer(), texts::kEmptyDataReply);

  BeginRequest(true, "IsEvent=1&Obj=O99%22);alert(1);//&Evt=click");
  thread->HandleEvent();
  EXPECT_EQ(Buffer(),
            "Ext.Msg.show({title:\"Error\",msg:\"Object O99\\\");alert(1);// not found in session "
            "list. It could be timed out, refresh page and try again\\x3Cbr/\\x3EMethod: "
            "HandleEvent\",icon:Ext.Msg.ERROR,buttons:Ext.Msg.OK});");

  thread->FShowObjectErrors = false;
  BeginRequest(true, "IsEvent=1&Obj=O99&Evt=click");
  thread->HandleEvent();
  EXPECT_EQ(Buffer(), "");
}

}  // namespace
}  // namespace orv::test
