#include "TestProxies.h"

namespace orv::test {

const TExtClassInfo TTestPanel::ClassInfo = {"TTestPanel", &TExtFunction::ClassInfo};
const TExtClassInfo TTestWindow::ClassInfo = {"TTestWindow", &TTestPanel::ClassInfo};
const TExtClassInfo TTestButton::ClassInfo = {"TTestButton", &TExtFunction::ClassInfo};
const TExtClassInfo TTestElement::ClassInfo = {"TTestElement", &TExtFunction::ClassInfo};

void TTestPanel::SetTitle(const std::string& title) {
  if (DeclaredInResponse(JSName()))
    JSCode("title:" + EncodeArgs({title}));
  else
    CallMethod("TTestPanel", "setTitle", {title});
}

void TTestButton::SetText(const std::string& text) {
  if (DeclaredInResponse(JSName()))
    JSCode("text:" + EncodeArgs({text}));
  else
    CallMethod("TTestButton", "setText", {text});
}

void TTestButton::SetOnClick(OnClickHandler handler, const std::string& value) {
  if (FOnClick) JSCode(JSName() + ".events [\"click\"].listeners=[];", "TTestButton");
  if (handler) {
    TExtObject* request = Ajax("click", {"This", "%0.nm", "V", value}, true);
    CallMethod("TTestButton", "on", {"click", request, true});
  }
  FOnClick = std::move(handler);
}

void TTestButton::HandleEvent(const std::string& eventName) {
  TExtFunction::HandleEvent(eventName);
  if (eventName == "click" && FOnClick)
    FOnClick(dynamic_cast<TTestButton*>(QueryObject("This")), QueryText("V"));
}

}  // namespace orv::test
