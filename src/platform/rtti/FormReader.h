// Reads a form resource into a live object tree. The root's properties go onto the given
// instance; each nested "object" is created by class name, owned by the root, with the
// enclosing object as its parent component; "inherited" names one that exists already.
// References are fixed up once everything is read (names of another module, such as
// "MainModule.DataSource1", through FindGlobalComponent, which the framework scopes to the
// creating session); events bind to the root's published methods; then Loaded runs once
// on every component read. Errors raise with the class, property or value named.
#pragma once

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

// Process-wide lookup of components by name outside the resource being read: the hooks
// are asked in order of registration; the first that knows the name answers.
using TFindGlobalComponent = TComponent* (*)(std::string_view name);
void RegisterFindGlobalComponentProc(TFindGlobalComponent proc);
void UnregisterFindGlobalComponentProc(TFindGlobalComponent proc);
TComponent* FindGlobalComponent(std::string_view name);

}  // namespace orv
