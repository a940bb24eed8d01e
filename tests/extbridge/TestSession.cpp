#include "TestSession.h"

#include "TestProxies.h"

namespace orv::test {

void TTestSession::SetPaths() {
  TExtThread::SetPaths();
  ExtPath = "/ext-6.2.0";
}

void TTestSession::Home() {
  auto* window = TExtObject::Create<TTestWindow>();
  FWindow = window;
  window->SetTitle(kTestWindowTitle);
  window->JSCode("width:360");
  window->JSCode("height:200");
  TExtObjectList* items = window->Items();
  auto* button = TExtObject::Create<TTestButton>();
  items->Add(button);
  button->SetText("Click me");
  button->JSCode("id:\"testButton\"");
  // The browser sends this value back, so it travels browser -> server unchanged.
  button->JSCode("testValue:" + button->EncodeArgs({kTestClickValue}));
  button->SetOnClick(
      [this](TTestButton*, const std::string& value) { FWindow->SetTitle(kClickedPrefix + value); },
      "%0.testValue");
  window->Show();
}

void TTestSession::ListPublished(std::vector<TPublishedMethod>& out) const {
  TExtThread::ListPublished(out);
  out.push_back({"Fail", Published(&TTestSession::Fail)});
}

void TTestSession::Fail() { throw Exception("Planned \"failure\" </script>"); }

TIdExtSessionClass TestSessionClass() {
  return [](TIdExtSessionList* owner, const std::string& id, const std::string& ip) {
    return std::make_unique<TTestSession>(owner, id, ip);
  };
}

}  // namespace orv::test
