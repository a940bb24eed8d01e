#include "framework/model/FormPropRouting.h"

#include "platform/components/Component.h"
#include "platform/rtti/ClassInfo.h"
#include "platform/rtti/Errors.h"
#include "platform/rtti/TypInfo.h"

namespace orv {
namespace {

TObject& Target(TObject& form, TObject* twin) { return twin ? *twin : form; }

bool IsObjectKind(const PropInfo& prop) {
  return prop.Kind == TPropKind::Object || prop.Kind == TPropKind::Component;
}

const PropInfo& Require(const PropInfo* prop, const char* operation, std::string_view name) {
  if (!prop) throw Exception(std::string(operation) + ": Property [" + std::string(name) + "] not found.");
  return *prop;
}

// Objects as ordinals: the reference itself, as the platform's ordinal access gives it.
Value FromOrdinal(const PropInfo& prop, std::int64_t value) {
  if (IsObjectKind(prop)) return Value(reinterpret_cast<TObject*>(static_cast<std::intptr_t>(value)));
  return Value(value);
}

std::int64_t ToOrdinal(const PropInfo& prop, const Value& value) {
  if (IsObjectKind(prop)) return static_cast<std::int64_t>(reinterpret_cast<std::intptr_t>(value.AsObject()));
  return value.AsInt();
}

}  // namespace

bool IsFrameworkObject(const TObject& target) {
  for (const ClassInfo* c = &target.ClassType(); c; c = c->Parent())
    if (c->Name() == "TOrvComponent" || c->Name() == "TOrvControl") return true;
  return false;
}

void SetFormPropValue(TObject& form, std::string_view name, const Value& value, TObject* twin) {
  TObject& target = Target(form, twin);
  if (IsFrameworkObject(target)) return SetPropValue(target, name, value);
  SetInheritedPropValue(target, name, value);
}

Value GetFormPropValue(TObject& form, std::string_view name, TObject* twin) {
  TObject& target = Target(form, twin);
  if (IsFrameworkObject(target)) return GetPropValue(target, name);
  return GetInheritedPropValue(target, name);
}

void SetFormMethodProp(TObject& form, std::string_view name, TObject* twin, const TMethod& method) {
  TObject& target = Target(form, twin);
  if (IsFrameworkObject(target)) return SetMethodProp(target, name, method);
  SetPropValue(target, Require(FindInheritedWriteProp(target, name), "SetFormMethodProp", name), Value(method));
}

TMethod GetFormMethodProp(TObject& form, std::string_view name, TObject* twin) {
  TObject& target = Target(form, twin);
  if (IsFrameworkObject(target)) return GetMethodProp(target, name);
  return GetPropValue(target, Require(FindInheritedReadProp(target, name), "GetFormMethodProp", name)).AsMethod();
}

void SetFormOrdProp(TObject& form, std::string_view name, std::int64_t value, TObject* twin) {
  TObject& target = Target(form, twin);
  const PropInfo& prop = Require(IsFrameworkObject(target) ? GetPropInfo(target, name) : FindInheritedWriteProp(target, name),
                                 "SetFormOrdProp", name);
  SetPropValue(target, prop, FromOrdinal(prop, value));
}

std::int64_t GetFormOrdProp(TObject& form, std::string_view name, TObject* twin) {
  TObject& target = Target(form, twin);
  const PropInfo& prop = Require(IsFrameworkObject(target) ? GetPropInfo(target, name) : FindInheritedReadProp(target, name),
                                 "GetFormOrdProp", name);
  return ToOrdinal(prop, GetPropValue(target, prop));
}

}  // namespace orv
