// TOrvWebMainModule: the per-session main module the application derives from. It is made
// on the session's first request, keeps the session's open forms, knows which of them is
// the main form and carries the session-wide page options.
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "platform/components/Component.h"
#include "platform/rtti/ClassInfo.h"

namespace orv {

class TOrvWebApplication;
class TOrvWebMainModule;

// A main-module class as the session creates it: for a class T this is
// TOrvWebMainModule::Create<T>.
using TOrvWebMainModuleClass = std::unique_ptr<TOrvWebMainModule> (*)(TComponent* owner,
                                                                      TOrvWebApplication* application);

class TOrvWebMainModule : public TComponent {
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
  bool RTL = false;
  TNotifyEvent OnCreate;
  TNotifyEvent OnDestroy;

  TOrvWebApplication* Application() const { return FApplication; }
  const ClassInfo* MainFormClass() const { return FMainFormClass; }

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
};

}  // namespace orv
