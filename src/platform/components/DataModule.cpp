#include "platform/components/DataModule.h"

#include <algorithm>
#include <mutex>
#include <shared_mutex>

#include "platform/rtti/FormReader.h"
#include "platform/rtti/Published.h"
#include "platform/text/Text.h"

namespace orv {

namespace {

// All three guarded by GlobalNameSpace().
TDataModuleProc g_addDataModule = &DefaultAddDataModule;
TDataModuleProc g_removeDataModule = &DefaultRemoveDataModule;
std::vector<TDataModule*> g_dataModules;  // not owning: each module leaves as it is freed

// The slot's procedure, read under the shared lock and called after it is released.
void CallSlot(TDataModuleProc& slot, TDataModule* module) {
  TDataModuleProc proc;
  {
    std::shared_lock lock(GlobalNameSpace());
    proc = slot;
  }
  if (proc) proc(module);
}

}  // namespace

ORV_PUBLISHED(TDataModule, TComponent) {}

TDataModule::TDataModule(TComponent* owner) : TComponent(owner) { CallSlot(g_addDataModule, this); }

TDataModule::~TDataModule() { CallSlot(g_removeDataModule, this); }

TDataModuleProc AddDataModuleProc() { return g_addDataModule; }
void SetAddDataModuleProc(TDataModuleProc proc) { g_addDataModule = proc; }
TDataModuleProc RemoveDataModuleProc() { return g_removeDataModule; }
void SetRemoveDataModuleProc(TDataModuleProc proc) { g_removeDataModule = proc; }

void DefaultAddDataModule(TDataModule* module) {
  std::unique_lock lock(GlobalNameSpace());
  g_dataModules.push_back(module);
}

void DefaultRemoveDataModule(TDataModule* module) {
  std::unique_lock lock(GlobalNameSpace());
  std::erase(g_dataModules, module);
}

std::vector<TDataModule*> DefaultDataModules() {
  std::shared_lock lock(GlobalNameSpace());
  return g_dataModules;
}

TDataModule* FindDefaultDataModuleLocked(std::string_view name) {
  if (name.empty()) return nullptr;
  for (TDataModule* module : g_dataModules)
    if (SameText(module->Name(), name)) return module;
  return nullptr;
}

}  // namespace orv
