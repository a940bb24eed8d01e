// TDataModule: a component that holds non-visual components (datasets, connections) for
// forms to bind to by name, such as "MainModule.DataSource1". Creating one registers it
// through the replaceable data-module registration procedure, freeing it takes it out
// through the removal procedure. By default they keep one process-wide list, in which
// FindGlobalComponent finds a module by its name; the framework replaces them so that
// modules made during a request belong to that request's session.
#pragma once

#include <string_view>
#include <vector>

#include "platform/components/Component.h"

namespace orv {

class TDataModule : public TComponent {
  ORV_CLASS(TDataModule)
  explicit TDataModule(TComponent* owner);
  ~TDataModule() override;
};

using TDataModuleProc = void (*)(TDataModule* module);

// The procedure slots; the caller holds GlobalNameSpace() (FormReader.h): shared to read,
// exclusively to replace. An empty slot does nothing.
TDataModuleProc AddDataModuleProc();
void SetAddDataModuleProc(TDataModuleProc proc);
TDataModuleProc RemoveDataModuleProc();
void SetRemoveDataModuleProc(TDataModuleProc proc);

// The default procedures: the process-wide list. Removing a module not listed does nothing.
void DefaultAddDataModule(TDataModule* module);
void DefaultRemoveDataModule(TDataModule* module);
// A copy of the default list, oldest first.
std::vector<TDataModule*> DefaultDataModules();
// The first listed module named `name` (case ignored); none for an empty name. The caller
// holds GlobalNameSpace().
TDataModule* FindDefaultDataModuleLocked(std::string_view name);

}  // namespace orv
