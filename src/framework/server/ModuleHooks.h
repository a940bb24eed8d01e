// The module hooks: while a server module runs, the platform's process-wide component
// registries answer per session. Data modules made during a request (the main module
// first of all) are listed in the request's session instead of the process, and the names
// form resources refer to ("OrvMainModule.DataSource3") are looked up among the current
// session's forms and data modules, so every session's forms bind to its own datasets.
// Installs nest: the hooks stay until every installation has been removed again.
#pragma once

#include <string_view>

#include "platform/components/DataModule.h"

namespace orv {

// The hook object of an installation: the platform's procedures it replaced.
class TOrvDataModuleReg {
 public:
  TDataModuleProc FSavedRemoveDataModule = nullptr;
  TDataModuleProc FSavedAddDataModule = nullptr;

  // The replacements. On a web thread the module joins (leaves) the current session's
  // list, and with no current session it is listed nowhere. On any other thread the saved
  // procedure runs. A module the current session does not list is also taken out through
  // the saved removal, so one listed before the hooks went in never stays behind freed.
  static void SessionAddDataModule(TDataModule* module);
  static void SessionRemoveDataModule(TDataModule* module);
};

void InstallModuleHooks();
void RemoveModuleHooks();

// The current session's form (inline frames excepted), else data module, of that name
// (case ignored); none off a web thread, without the hooks or without a current session.
// Runs under the global name space's shared lock when FindGlobalComponent asks, so it
// takes no lock itself.
TComponent* FindSessionComponent(std::string_view name);
// On a web thread: no session component has the name. Elsewhere: the saved check, or
// else no global component has it.
bool IsUniqueSessionComponentName(std::string_view name);

}  // namespace orv
