// Type information: one ClassInfo per class with its name, parent, factory, published
// properties and published methods, and the registry that finds classes by name.
// Lookups by name ignore case and climb the class chain; a property redeclared by a
// subclass is a second PropInfo with its own accessors and declaring class.
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "platform/rtti/Value.h"

namespace orv {

class TComponent;
class TPersistent;
class TStrings;
class ClassInfo;

enum class TPropKind {
  Integer, Enum, Set, Boolean, Text, Char, Color, Float, DateTime,
  Object,      // an owned sub-object reached through the property (Font, Constraints)
  Component,   // a reference to a component elsewhere, fixed up by name when read
  Event, StringList, Collection, Variant,
};

const char* PropKindName(TPropKind kind);

// The names of an enumeration's values, in ordinal order; also the element names of a set.
class EnumInfo {
 public:
  // `names` is the enumerator list as written in source, "alNone, alTop, ...".
  EnumInfo(std::string_view typeName, std::string_view names);
  const std::string& Name() const { return FName; }
  int Count() const { return static_cast<int>(FNames.size()); }
  const std::string& ValueName(int ordinal) const { return FNames.at(static_cast<std::size_t>(ordinal)); }
  int Ordinal(std::string_view name) const;  // -1 when the name is none of ours (case ignored)

 private:
  std::string FName;
  std::vector<std::string> FNames;
};

struct PropInfo {
  std::string Name;
  TPropKind Kind = TPropKind::Integer;
  const ClassInfo* Declaring = nullptr;
  const EnumInfo* Enum = nullptr;          // Enum: its values; Set: its elements
  const ClassInfo* ObjectClass = nullptr;  // Object, Component, Collection: the class it holds
  const void* EventSignature = nullptr;    // Event: the handler's parameter list
  int EventParamCount = 0;
  // Accessors made from the class's members; a missing one makes the property read-only
  // or write-only. Two declarations with the same accessor share the same function.
  Value (*Get)(TObject&) = nullptr;
  void (*Set)(TObject&, const Value&, const PropInfo&) = nullptr;
  // The member behind the reader and the writer: a subclass that publishes an inherited
  // property again with the same members has the same ids.
  const void* ReaderId = nullptr;
  const void* WriterId = nullptr;
  TPersistent* (*Object)(TObject&) = nullptr;  // Object, Collection: the sub-object itself
  TStrings* (*Strings)(TObject&) = nullptr;    // StringList: the list itself
  Value Default;                               // empty: no default (always stored)
};

// A published component field of an owner class: the owner's member that points at its
// component of that name, set when such a component is named and cleared when it goes.
struct FieldInfo {
  std::string Name;
  const ClassInfo* Class = nullptr;  // what the member can point at
  TComponent* (*Get)(TObject& owner) = nullptr;
  void (*Set)(TObject& owner, TComponent* value) = nullptr;  // value is of Class (checked by the caller)
};

struct MethodInfo {
  std::string Name;
  TMethod::Code Code = nullptr;
  const void* Signature = nullptr;
  int ParamCount = 0;
};

class ClassInfo {
 public:
  using Factory = TComponent* (*)(TComponent* owner);
  // `describe` fills the tables; it runs inside the constructor so that every PropInfo
  // can point at this object as its declaring class.
  ClassInfo(std::string name, const ClassInfo* parent, Factory factory, void (*describe)(ClassInfo&));
  ClassInfo(const ClassInfo&) = delete;
  ClassInfo& operator=(const ClassInfo&) = delete;

  const std::string& Name() const { return FName; }
  const ClassInfo* Parent() const { return FParent; }
  bool InheritsFrom(const ClassInfo& ancestor) const;

  // Creates an instance owned by `owner`; raises EClassNotFound for a class that cannot
  // be created by name (abstract, or without a public constructor from its owner).
  TComponent* Create(TComponent* owner) const;
  bool CanCreate() const { return FFactory != nullptr; }

  const std::vector<PropInfo>& OwnProps() const { return FProps; }
  const PropInfo* FindOwnProp(std::string_view name) const;
  // The nearest declaration, from this class up.
  const PropInfo* FindProp(std::string_view name) const;
  // Every published property, the nearest declaration of each name, ancestors' first.
  std::vector<const PropInfo*> AllProps() const;

  const MethodInfo* FindMethod(std::string_view name) const;
  const FieldInfo* FindField(std::string_view name) const;

  // Used by ClassBuilder while the tables are described.
  PropInfo& AddProp(PropInfo prop);
  void AddMethod(MethodInfo method);
  void AddField(FieldInfo field);

 private:
  std::string FName;
  const ClassInfo* FParent;
  Factory FFactory;
  std::vector<PropInfo> FProps;
  std::vector<MethodInfo> FMethods;
  std::vector<FieldInfo> FFields;
};

// The class registry: classes by name (case ignored) for form reading. Module
// initialisation fills it in a known order; registering the same class again is harmless.
void RegisterClass(const ClassInfo& info);
void RegisterClasses(std::initializer_list<const ClassInfo*> infos);
void UnRegisterClass(const ClassInfo& info);
const ClassInfo* FindClass(std::string_view name);
const ClassInfo& GetClass(std::string_view name);  // raises EClassNotFound "Class <name> not found"

}  // namespace orv

// Declares an enumeration together with the names of its values, for enumeration and set
// properties: ORV_ENUM(TAlign, alNone, alTop, alBottom). The values run from 0 without gaps:
// a value's ordinal is its position in the list.
#define ORV_ENUM(Type, ...)                                                    \
  enum Type : int { __VA_ARGS__ };                                             \
  inline const ::orv::EnumInfo& EnumInfoOf(Type) {                             \
    static const ::orv::EnumInfo info(#Type, #__VA_ARGS__);                    \
    return info;                                                               \
  }
