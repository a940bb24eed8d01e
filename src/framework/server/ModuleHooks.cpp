#include "framework/server/ModuleHooks.h"

#include <atomic>
#include <memory>
#include <mutex>
#include <shared_mutex>

#include "framework/model/WebMode.h"
#include "framework/server/Session.h"
#include "platform/rtti/FormReader.h"
#include "platform/text/Text.h"

namespace orv {

namespace {

// The installation state, guarded by GlobalNameSpace() like the slots it replaces.
int g_installCount = 0;
std::unique_ptr<TOrvDataModuleReg> g_dataModuleReg;
TIsUniqueGlobalComponentName g_savedIsUniqueName = nullptr;
// Whether the hooks are in; written under the exclusive lock, read without it by the
// lookup, which may run under the shared lock or with none.
std::atomic<bool> g_hooksActive{false};

TDataModuleProc SavedProc(TDataModuleProc TOrvDataModuleReg::*field) {
  std::shared_lock lock(GlobalNameSpace());
  return g_dataModuleReg ? g_dataModuleReg.get()->*field : nullptr;
}

}  // namespace

void TOrvDataModuleReg::SessionAddDataModule(TDataModule* module) {
  if (IsWebModeThread()) {
    if (TOrvWebSession* session = CurrentSession()) session->AddDataModule(module);
    return;
  }
  if (TDataModuleProc saved = SavedProc(&TOrvDataModuleReg::FSavedAddDataModule)) saved(module);
}

void TOrvDataModuleReg::SessionRemoveDataModule(TDataModule* module) {
  if (IsWebModeThread())
    if (TOrvWebSession* session = CurrentSession(); session && session->RemoveDataModule(module)) return;
  if (TDataModuleProc saved = SavedProc(&TOrvDataModuleReg::FSavedRemoveDataModule)) saved(module);
}

void InstallModuleHooks() {
  std::unique_lock lock(GlobalNameSpace());
  if (g_installCount == 0 && !g_dataModuleReg) {
    // What can fail (allocation) comes first, so a failed installation changes nothing.
    auto reg = std::make_unique<TOrvDataModuleReg>();
    RegisterFindGlobalComponentProcLocked(&FindSessionComponent);
    reg->FSavedAddDataModule = AddDataModuleProc();
    reg->FSavedRemoveDataModule = RemoveDataModuleProc();
    SetAddDataModuleProc(&TOrvDataModuleReg::SessionAddDataModule);
    SetRemoveDataModuleProc(&TOrvDataModuleReg::SessionRemoveDataModule);
    g_savedIsUniqueName = IsUniqueGlobalComponentNameProc();
    SetIsUniqueGlobalComponentNameProc(&IsUniqueSessionComponentName);
    g_dataModuleReg = std::move(reg);
    g_hooksActive = true;
  }
  ++g_installCount;
}

void RemoveModuleHooks() {
  std::unique_lock lock(GlobalNameSpace());
  if (g_installCount == 0) return;
  if (--g_installCount > 0 || !g_dataModuleReg) return;
  g_hooksActive = false;
  UnregisterFindGlobalComponentProcLocked(&FindSessionComponent);
  SetIsUniqueGlobalComponentNameProc(g_savedIsUniqueName);
  g_savedIsUniqueName = nullptr;
  SetAddDataModuleProc(g_dataModuleReg->FSavedAddDataModule);
  SetRemoveDataModuleProc(g_dataModuleReg->FSavedRemoveDataModule);
  g_dataModuleReg.reset();
}

TComponent* FindSessionComponent(std::string_view name) {
  if (name.empty() || !g_hooksActive || !IsWebModeThread()) return nullptr;
  TOrvWebSession* session = CurrentSession();
  if (!session) return nullptr;
  for (TComponent* form : session->SessionForms())
    if (!(form->ComponentState() & csInline) && SameText(form->Name(), name)) return form;
  for (TComponent* module : session->DataModules())
    if (SameText(module->Name(), name)) return module;
  return nullptr;
}

bool IsUniqueSessionComponentName(std::string_view name) {
  if (IsWebModeThread()) return FindSessionComponent(name) == nullptr;
  TIsUniqueGlobalComponentName saved;
  {
    std::shared_lock lock(GlobalNameSpace());
    saved = g_savedIsUniqueName;
  }
  return saved ? saved(name) : FindGlobalComponent(name) == nullptr;
}

}  // namespace orv
