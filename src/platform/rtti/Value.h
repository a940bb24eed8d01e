// Value: what a published property holds, in one small variant, so the framework and the
// form reader can read and write any property by name. TMethod is a bound event handler:
// the receiving object and a thunk that calls its method.
#pragma once

#include <cstdint>
#include <string>
#include <variant>

namespace orv {

class TObject;

struct TMethod {
  using Code = void (*)();  // the thunk, erased; TEventProperty casts it back to its own signature
  Code Code_ = nullptr;
  TObject* Data = nullptr;  // the receiver; not owned
  // Identifies the handler's parameter list, so a thunk is never called with other
  // arguments than it was made for.
  const void* Signature = nullptr;

  explicit operator bool() const { return Code_ != nullptr; }
  bool operator==(const TMethod& o) const { return Code_ == o.Code_ && Data == o.Data; }
};

class Value {
 public:
  // Integers carry integer, enumeration, set, colour and character properties; Float
  // carries floats and date-times.
  using Storage = std::variant<std::monostate, std::int64_t, double, bool, std::string, TObject*, TMethod>;

  Value() = default;
  Value(std::int64_t v) : FData(v) {}
  Value(int v) : FData(std::int64_t{v}) {}
  Value(double v) : FData(v) {}
  Value(bool v) : FData(v) {}
  Value(std::string v) : FData(std::move(v)) {}
  Value(const char* v) : FData(std::string(v)) {}
  Value(TObject* v) : FData(v) {}
  Value(TMethod v) : FData(v) {}

  bool IsEmpty() const { return std::holds_alternative<std::monostate>(FData); }
  template <class T> bool Is() const { return std::holds_alternative<T>(FData); }
  template <class T> const T& Get() const { return std::get<T>(FData); }
  const Storage& Data() const { return FData; }

  // Conversions in the manner of a variant: numbers and Booleans convert among
  // themselves, text converts when it reads as the number; anything else raises
  // EVariantError.
  std::int64_t AsInt() const;
  double AsFloat() const;
  bool AsBool() const;
  std::string AsText() const;
  TObject* AsObject() const;
  TMethod AsMethod() const;

  bool operator==(const Value&) const = default;

 private:
  Storage FData;
};

}  // namespace orv
