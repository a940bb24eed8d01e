// How a class describes its published properties and methods. Include this only in the
// .cpp that defines a class's tables:
//
//   ORV_PUBLISHED(TOrvTimer, TComponent) {
//     c.Prop<&TOrvTimer::Enabled, &TOrvTimer::SetEnabled>("Enabled").Default = Value(true);
//     c.Prop<&TOrvTimer::OnTimer>("OnTimer");          // a field: read and written in place
//     c.SetProp<TFontStyle, &TFont::Style, &TFont::SetStyle>("Style");
//     c.Field<&TMyForm::Button1>("Button1");            // set when a component is named Button1
//     c.Method<&TMyForm::Button1Click>("Button1Click");  // an event handler resources bind by name
//   }
//
// The property's kind follows from its C++ type (bool, std::string, integers, enums
// declared with ORV_ENUM, char, double, TStrings, TEventProperty<...>, Value, component pointers,
// TPersistent sub-objects, collections); colours and date-times pass their kind
// explicitly, sets go through SetProp.
#pragma once

#include <algorithm>
#include <cstdint>
#include <limits>
#include <optional>
#include <type_traits>
#include <utility>

#include "platform/components/Collection.h"
#include "platform/components/Component.h"
#include "platform/rtti/ClassInfo.h"
#include "platform/rtti/Errors.h"
#include "platform/text/Strings.h"

namespace orv {

namespace rtti_detail {

template <class T>
struct IsEvent : std::false_type {};
template <class Sig>
struct IsEvent<TEventProperty<Sig>> : std::true_type {};

template <auto M>
constexpr bool kIsField = std::is_member_object_pointer_v<decltype(M)>;

template <auto S>
constexpr bool kHasSetter = !std::is_same_v<decltype(S), std::nullptr_t>;

template <class C, auto G>
decltype(auto) Read(C& o) {
  if constexpr (kIsField<G>)
    return (o.*G);
  else
    return (o.*G)();
}

template <class C, auto G>
using PropType = std::remove_cvref_t<decltype(Read<C, G>(std::declval<C&>()))>;

// Names an accessor member, whatever class it is published from.
template <auto M>
inline constexpr char kAccessorTag = 0;

template <class T>
using Pointee = std::remove_pointer_t<T>;

template <class T>
constexpr TPropKind KindOf() {
  if constexpr (std::is_same_v<T, bool>) return TPropKind::Boolean;
  else if constexpr (std::is_same_v<T, std::string>) return TPropKind::Text;
  else if constexpr (std::is_same_v<T, TStrings>) return TPropKind::StringList;
  else if constexpr (IsEvent<T>::value) return TPropKind::Event;
  else if constexpr (std::is_same_v<T, Value>) return TPropKind::Variant;
  else if constexpr (std::is_enum_v<T>) return TPropKind::Enum;
  else if constexpr (std::is_same_v<T, char>) return TPropKind::Char;
  else if constexpr (std::is_integral_v<T>) return TPropKind::Integer;
  else if constexpr (std::is_floating_point_v<T>) return TPropKind::Float;
  else if constexpr (std::is_base_of_v<TComponent, Pointee<T>> && std::is_pointer_v<T>) return TPropKind::Component;
  else if constexpr (std::is_base_of_v<TCollection, Pointee<T>>) return TPropKind::Collection;
  else if constexpr (std::is_base_of_v<TPersistent, Pointee<T>>) return TPropKind::Object;
  else static_assert(sizeof(T) == 0, "no property kind for this type");
}

std::int64_t CheckedInt(const Value& v, std::int64_t lo, std::int64_t hi, const PropInfo& p);
int EnumOrdinal(const Value& v, const PropInfo& p);
char CharOf(const Value& v, const PropInfo& p);
TStrings StringsOfText(const std::string& text);
[[noreturn]] void RaiseWrongClass(const Value& v, const PropInfo& p);

template <class T>
Value ToValue(const T& v) {
  constexpr TPropKind kind = KindOf<T>();
  if constexpr (kind == TPropKind::Boolean || kind == TPropKind::Text || kind == TPropKind::Variant) return Value(v);
  else if constexpr (kind == TPropKind::StringList) return Value(v.Text());
  else if constexpr (kind == TPropKind::Event) return Value(v.Method());
  else if constexpr (kind == TPropKind::Enum || kind == TPropKind::Integer) return Value(static_cast<std::int64_t>(v));
  else if constexpr (kind == TPropKind::Char) return Value(std::string(1, v));
  else if constexpr (kind == TPropKind::Float) return Value(static_cast<double>(v));
  else if constexpr (std::is_pointer_v<T>) return Value(static_cast<TObject*>(const_cast<Pointee<T>*>(v)));
  else return Value(static_cast<TObject*>(const_cast<T*>(&v)));
}

template <class T>
T FromValue(const Value& v, const PropInfo& p) {
  constexpr TPropKind kind = KindOf<T>();
  if constexpr (kind == TPropKind::Boolean) return v.AsBool();
  else if constexpr (kind == TPropKind::Text) return v.AsText();
  else if constexpr (kind == TPropKind::Variant) return v;
  else if constexpr (kind == TPropKind::StringList) return StringsOfText(v.AsText());
  else if constexpr (kind == TPropKind::Event) {
    T e;
    e.SetMethod(v.AsMethod());
    return e;
  } else if constexpr (kind == TPropKind::Enum) return static_cast<T>(EnumOrdinal(v, p));
  else if constexpr (kind == TPropKind::Char) return CharOf(v, p);
  else if constexpr (kind == TPropKind::Integer) {
    if (p.Kind == TPropKind::Set || p.Kind == TPropKind::Color)  // bit patterns: any 32 bits
      return static_cast<T>(CheckedInt(v, INT32_MIN, UINT32_MAX, p));
    return static_cast<T>(CheckedInt(v, static_cast<std::int64_t>(std::numeric_limits<T>::min()),
                                     static_cast<std::int64_t>(std::min<std::uint64_t>(
                                         std::numeric_limits<T>::max(), INT64_MAX)),
                                     p));
  } else if constexpr (kind == TPropKind::Float) return static_cast<T>(v.AsFloat());
  else if constexpr (std::is_pointer_v<T>) {
    TObject* o = v.AsObject();
    auto* typed = dynamic_cast<T>(o);
    if (o && !typed) RaiseWrongClass(v, p);
    return typed;
  } else {
    static_assert(sizeof(T) == 0, "sub-objects by value are written through their own properties");
  }
}

template <class T>
const ClassInfo* ObjectClassOf() {
  using U = Pointee<T>;
  if constexpr (std::is_base_of_v<TObject, U>) return &U::StaticClass();
  else return nullptr;
}

}  // namespace rtti_detail

template <class C>
ClassInfo::Factory FactoryOf() {
  if constexpr (std::is_base_of_v<TComponent, C> && !std::is_abstract_v<C> && std::is_constructible_v<C, TComponent*>)
    return [](TComponent* owner) -> TComponent* { return new C(owner); };  // the owner takes it
  else
    return nullptr;
}

template <class C>
class ClassBuilder {
 public:
  explicit ClassBuilder(ClassInfo& info) : FInfo(info) {}

  // G: a field, or a getter; S: a setter (optional; a field without one is written in place).
  template <auto G, auto S = nullptr>
  PropInfo& Prop(std::string name, std::optional<TPropKind> kind = std::nullopt) {
    using T = rtti_detail::PropType<C, G>;
    PropInfo p;
    p.Name = std::move(name);
    p.Kind = kind.value_or(rtti_detail::KindOf<T>());
    if constexpr (std::is_enum_v<T>) p.Enum = &EnumInfoOf(T{});
    if constexpr (rtti_detail::IsEvent<T>::value) {
      p.EventSignature = T::Signature();
      p.EventParamCount = T::ParamCount;
    }
    p.ObjectClass = rtti_detail::ObjectClassOf<T>();
    p.Get = &GetThunk<G>;
    p.ReaderId = &rtti_detail::kAccessorTag<G>;
    p.WriterId = rtti_detail::kHasSetter<S> ? &rtti_detail::kAccessorTag<S> : p.ReaderId;
    constexpr TPropKind natural = rtti_detail::KindOf<T>();
    constexpr bool subObject = natural == TPropKind::Object || natural == TPropKind::Collection;
    // An owned sub-object is written through its own properties unless a setter copies it.
    if constexpr (rtti_detail::kHasSetter<S> || (rtti_detail::kIsField<G> && !subObject))
      p.Set = &SetThunk<G, S>;
    if constexpr (std::is_same_v<T, TStrings>) p.Strings = &StringsThunk<G>;
    if constexpr (subObject) p.Object = &ObjectThunk<G>;
    return FInfo.AddProp(std::move(p));
  }

  // A set of E's elements kept in an unsigned integer, bit n for ordinal n.
  template <class E, auto G, auto S = nullptr>
  PropInfo& SetProp(std::string name) {
    PropInfo& p = Prop<G, S>(std::move(name), TPropKind::Set);
    p.Enum = &EnumInfoOf(E{});
    return p;
  }

  // A component field, F: `TSomething* C::*`, named after the component it points at.
  template <auto F>
  void Field(std::string name) {
    using T = rtti_detail::Pointee<rtti_detail::PropType<C, F>>;
    static_assert(std::is_base_of_v<TComponent, T>, "published fields point at components");
    FInfo.AddField({std::move(name), &T::StaticClass(),
                    [](TObject& owner) -> TComponent* { return static_cast<C&>(owner).*F; },
                    [](TObject& owner, TComponent* value) { static_cast<C&>(owner).*F = static_cast<T*>(value); }});
  }

  template <auto M>
  void Method(std::string name) {
    using Thunk = MethodThunk<M>;
    FInfo.AddMethod({std::move(name), reinterpret_cast<TMethod::Code>(&Thunk::Call), Thunk::Signature(),
                     Thunk::ParamCount});
  }

 private:
  template <auto G>
  static Value GetThunk(TObject& o) {
    return rtti_detail::ToValue(rtti_detail::Read<C, G>(static_cast<C&>(o)));
  }
  template <auto G, auto S>
  static void SetThunk(TObject& o, const Value& v, const PropInfo& p) {
    using T = rtti_detail::PropType<C, G>;
    C& self = static_cast<C&>(o);
    if constexpr (rtti_detail::kHasSetter<S> && std::is_class_v<T> &&
                  std::is_base_of_v<TPersistent, T>) {  // a setter that copies a sub-object
      const auto* source = dynamic_cast<const T*>(v.AsObject());
      if (!source) rtti_detail::RaiseWrongClass(v, p);
      (self.*S)(*source);
    } else if constexpr (rtti_detail::kHasSetter<S>) {
      (self.*S)(rtti_detail::FromValue<T>(v, p));
    } else if constexpr (rtti_detail::IsEvent<T>::value) {
      (self.*G).SetMethod(v.AsMethod());
    } else {
      (self.*G) = rtti_detail::FromValue<T>(v, p);
    }
  }
  template <auto G>
  static TStrings* StringsThunk(TObject& o) {
    return &rtti_detail::Read<C, G>(static_cast<C&>(o));
  }
  template <auto G>
  static TPersistent* ObjectThunk(TObject& o) {
    auto&& r = rtti_detail::Read<C, G>(static_cast<C&>(o));
    if constexpr (std::is_pointer_v<std::remove_cvref_t<decltype(r)>>)
      return r;
    else
      return &r;
  }
  ClassInfo& FInfo;
};

// Defines C's type information: its name, parent and the tables the body describes
// through `c` (a ClassBuilder<C>). C's class body holds ORV_CLASS(C).
#define ORV_PUBLISHED(Class, Parent)                                                                  \
  const ::orv::ClassInfo& Class::StaticClass() {                                                      \
    static const ::orv::ClassInfo info(#Class, &Parent::StaticClass(), ::orv::FactoryOf<Class>(),     \
                                       [](::orv::ClassInfo& i) {                                      \
                                         ::orv::ClassBuilder<Class> b(i);                             \
                                         Class::DescribeClass(b);                                     \
                                       });                                                            \
    return info;                                                                                      \
  }                                                                                                   \
  void Class::DescribeClass([[maybe_unused]] ::orv::ClassBuilder<Class>& c)

}  // namespace orv
