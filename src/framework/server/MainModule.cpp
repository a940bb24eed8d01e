#include "framework/server/MainModule.h"

#include <algorithm>

#include "framework/server/Application.h"
#include "framework/server/Session.h"
#include "platform/rtti/FormReader.h"
#include "platform/rtti/Published.h"
#include "platform/text/Text.h"

namespace orv {

ORV_PUBLISHED(TOrvWebMainModule, TDataModule) {
  using M = TOrvWebMainModule;
  c.Prop<&M::Theme, &M::SetTheme>("Theme");
  c.Prop<&M::Background>("Background");
  c.SetProp<TOrvDocumentKeyOption, &M::DocumentKeyOptions>("DocumentKeyOptions");
  c.SetProp<TOrvBrowserOption, &M::BrowserOptions>("BrowserOptions");
  c.Prop<&M::NavigateKeys>("NavigateKeys");
  c.Prop<&M::MonitoredKeys>("MonitoredKeys");
  c.Prop<&M::RTL>("RTL");
  c.Prop<&M::OnSessionTimeout>("OnSessionTimeout");
  c.Prop<&M::OnCreate>("OnCreate");
  c.Prop<&M::OnDestroy>("OnDestroy");
}

TOrvWebMainModule::TOrvWebMainModule(TComponent* owner) : TDataModule(owner) {}

TOrvWebMainModule::~TOrvWebMainModule() {
  if (OnDestroy) OnDestroy(this);
  // Forms still registered belong to the application object; they must not tell us later.
  for (TComponent* form : FForms) RemoveFreeNotification(form);
  FForms.clear();
}

void TOrvWebMainModule::InitForSession(TOrvWebApplication* application) {
  InitInheritedComponent(*this, TOrvWebMainModule::StaticClass());
  if (application) {
    if (application->Session) FMainFormClass = application->Session->MainFormClass();
    FApplication = application;
    application->MainModule = this;
  }
  if (OnCreate) OnCreate(this);
}

TComponent* TOrvWebMainModule::FindOrCreateForm(const ClassInfo& formClass, bool createIfMissing) {
  for (auto it = FForms.rbegin(); it != FForms.rend(); ++it)
    if (&(*it)->ClassType() == &formClass) return *it;
  if (!createIfMissing) return nullptr;
  TComponent* owner = FApplication ? static_cast<TComponent*>(FApplication) : OrvApplication();
  TComponent* form = formClass.Create(owner);
  AddForm(form);
  return form;
}

void TOrvWebMainModule::AddForm(TComponent* form) {
  if (!form) return;
  if (FMainFormClass && &form->ClassType() == FMainFormClass) FMainForm = form;
  if (std::find(FForms.begin(), FForms.end(), form) != FForms.end()) return;
  FForms.push_back(form);
  FreeNotification(form);
}

void TOrvWebMainModule::RemoveForm(TComponent* form) {
  if (form && form == FMainForm) {
    FMainForm = nullptr;
    FClosed = true;
  }
  auto it = std::find(FForms.begin(), FForms.end(), form);
  if (it == FForms.end()) return;
  FForms.erase(it);
  RemoveFreeNotification(form);
}

void TOrvWebMainModule::Notification(TComponent* component, TOperation operation) {
  TComponent::Notification(component, operation);
  if (operation == TOperation::opRemove &&
      std::find(FForms.begin(), FForms.end(), component) != FForms.end())
    RemoveForm(component);
}

int TOrvWebMainModule::TakeWindowBase() {
  const int base = FWindowBase;
  FWindowBase += 128;
  return base;
}

void TOrvWebMainModule::ReleaseWindowBase(int base) {
  if (FWindowBase == base + 128) FWindowBase = base;
}

void TOrvWebMainModule::SetTheme(const std::string& value) {
  FTheme = LowerCase(Trim(value));
  if (FTheme.empty()) FTheme = "blue";
}

}  // namespace orv
