// TOrvWebMainModule: the per-session main module the application derives from. It is made
// on the session's first request, keeps the session's open forms, knows which of them is
// the main form and carries the session-wide page options.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "platform/components/DataModule.h"
#include "framework/model/WebTypes.h"
#include "platform/rtti/ClassInfo.h"

namespace orv {

class TOrvWebApplication;
class TOrvWebSession;
class TOrvWebMainModule;

ORV_ENUM(TOrvDocumentKeyOption, dkDisableBackSpace, dkDisableTab, dkDisableESC, dkDisableAll)
ORV_ENUM(TOrvBrowserOption, boDisableMouseRightClick)

// Asked on the purge thread before an idle session goes: a positive extendTimeOut (ms)
// keeps it that much longer. No application context is set then.
using TOrvSessionTimeoutEvent = TEventProperty<void(TOrvWebSession* session, int& extendTimeOut)>;

// A main-module class as the session creates it: for a class T this is
// TOrvWebMainModule::Create<T>.
using TOrvWebMainModuleClass = std::unique_ptr<TOrvWebMainModule> (*)(TComponent* owner,
                                                                      TOrvWebApplication* application);

class TOrvWebMainModule : public TDataModule {
  ORV_CLASS(TOrvWebMainModule)
  // CreateNew: the defaults; no resource is read and no handler runs yet.
  explicit TOrvWebMainModule(TComponent* owner);
  ~TOrvWebMainModule() override;

  // The session's constructor of a module class T: reads T's form resource, links the
  // module to `application`, then fires OnCreate. A virtual constructor cannot reach the
  // derived class's resource or handlers from the base's body, hence the template.
  template <class T>
  static std::unique_ptr<TOrvWebMainModule> Create(TComponent* owner, TOrvWebApplication* application) {
    std::unique_ptr<TOrvWebMainModule> module = std::make_unique<T>(owner);
    module->InitForSession(application);
    return module;
  }

  // The last open form whose class is exactly `formClass`; a new one (owned by the
  // application object) when there is none and createIfMissing.
  TComponent* FindOrCreateForm(const ClassInfo& formClass, bool createIfMissing);
  void AddForm(TComponent* form);
  void RemoveForm(TComponent* form);
  TComponent* GetMainForm() const { return FMainForm; }
  const std::vector<TComponent*>& Forms() const { return FForms; }
  // The main form was removed: the session ends with the current request.
  bool Closed() const { return FClosed; }

  const std::string& Theme() const { return FTheme; }
  void SetTheme(const std::string& value);
  TOrvPicture Background;  // of the page viewport
  std::uint8_t DocumentKeyOptions = (1u << dkDisableBackSpace) | (1u << dkDisableESC);  // keys the page suppresses
  std::uint8_t BrowserOptions = 0;  // a set of TOrvBrowserOption
  TOrvNavigateKeys NavigateKeys;
  TOrvMonitoredKeys MonitoredKeys;
  bool RTL = false;
  TOrvSessionTimeoutEvent OnSessionTimeout;
  TNotifyEvent OnCreate;
  TNotifyEvent OnDestroy;

  TOrvWebApplication* Application() const { return FApplication; }
  const ClassInfo* MainFormClass() const { return FMainFormClass; }

  // Window stacking: each web form of the session takes the current base and raises it
  // by 128; a form going gives its 128 back only when no later form raised the base since.
  int TakeWindowBase();
  void ReleaseWindowBase(int base);
  int WindowBase() const { return FWindowBase; }

  // A registered form that is freed leaves the open-form list (RemoveForm).
  void Notification(TComponent* component, TOperation operation) override;

 private:
  void InitForSession(TOrvWebApplication* application);

  std::vector<TComponent*> FForms;  // not owned: the application object owns the forms
  bool FClosed = false;
  TComponent* FMainForm = nullptr;
  std::string FTheme = "blue";
  TOrvWebApplication* FApplication = nullptr;  // not owned: the session owns both
  const ClassInfo* FMainFormClass = nullptr;
  int FWindowBase = 10;
};

}  // namespace orv
