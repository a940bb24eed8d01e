// The wrapper classes by name: what the framework asks for when it chooses a class at run
// time, and the singleton units to start. Generated from wrappers.table.
#pragma once

#include <string_view>
#include <vector>

#include "extbridge/core/ExtObject.h"
#include "extbridge/core/ExtSingletons.h"

namespace orv {

class ClassInfo;

struct TExtWrapperClass {
  const char* Name;       // C++ class name, "TExtButton"
  const char* JSClass;    // "Ext.Button"
  const char* Unit;       // "Ext"
  const char* Singleton;  // the global's name, or nullptr
  const TExtClassInfo* ExtClass;
  const ClassInfo& (*Rtti)();
  // Declares a new instance with the class's own JS class, then its defaults (two phases,
  // so the most derived class's JSClassName and ApplyDefaults apply); nullptr for classes
  // made otherwise (singletons, constructors with arguments).
  TExtObject* (*Create)();
  int PropertyCount;
  int EventCount;
  int MethodCount;
};

// Every wrapper class, in table order.
const std::vector<TExtWrapperClass>& ExtWrapperClasses();
// By C++ class name (case ignored); nullptr when unknown.
const TExtWrapperClass* FindExtWrapperClass(std::string_view name);
// Adds every wrapper class to the class registry (name, parent, event parameter counts).
void RegisterExtWrapperClasses();
// The units' singletons, for TExtSingletons::Start (which orders the units).
std::vector<TExtSingletonUnit> ExtWrapperSingletonUnits();

}  // namespace orv
