// Reads a form resource into a live object tree. The root's properties go onto the given
// instance; each nested "object" is created by class name, owned by the root, with the
// enclosing object as its parent component; "inherited" names one that exists already.
// References are fixed up once everything is read (names of another module, such as
// "MainModule.DataSource1", through FindGlobalComponent, which the framework scopes to the
// creating session); events bind to the root's published methods; then Loaded runs once
// on every component read. Errors raise with the class, property or value named.
#pragma once

#include <shared_mutex>
#include <string_view>

namespace orv {

class ClassInfo;
class TComponent;
struct FormObject;

void ReadComponentText(TComponent& root, std::string_view text);
void ReadComponentTree(TComponent& root, const FormObject& tree);

// Loads the form resources of the root's class chain into it, the oldest class's first,
// stopping below `stop` (its resource and its ancestors' are not read). Returns whether
// any class had a resource.
bool InitInheritedComponent(TComponent& root, const ClassInfo& stop);

// The global name space: the lookup procedures and the unique-name check below, and the
// data-module procedures and default list of DataModule.h. Readers hold it shared, whoever
// replaces a procedure or changes a list holds it exclusively. The replaceable procedures
// are called with it released (they may take it themselves); a lookup procedure runs
// under the shared lock and must not take it again.
std::shared_mutex& GlobalNameSpace();

// Process-wide lookup of components by name outside the resource being read: the hooks
// are asked in order of registration; the first that knows the name answers; then the
// default list of data modules, by name with case ignored.
using TFindGlobalComponent = TComponent* (*)(std::string_view name);
void RegisterFindGlobalComponentProc(TFindGlobalComponent proc);
void UnregisterFindGlobalComponentProc(TFindGlobalComponent proc);
// The same, for a caller that holds GlobalNameSpace() exclusively already.
void RegisterFindGlobalComponentProcLocked(TFindGlobalComponent proc);
void UnregisterFindGlobalComponentProcLocked(TFindGlobalComponent proc);
TComponent* FindGlobalComponent(std::string_view name);

// Whether a root may take `name` as its global name: the replaceable check, which the
// reader asks before it names a root; by default, FindGlobalComponent finds nothing.
using TIsUniqueGlobalComponentName = bool (*)(std::string_view name);
bool IsUniqueGlobalComponentName(std::string_view name);
bool DefaultIsUniqueGlobalComponentName(std::string_view name);
// The check's slot; the caller holds GlobalNameSpace() (shared to read, exclusively to
// replace). An empty slot means the default.
TIsUniqueGlobalComponentName IsUniqueGlobalComponentNameProc();
void SetIsUniqueGlobalComponentNameProc(TIsUniqueGlobalComponentName proc);

}  // namespace orv
