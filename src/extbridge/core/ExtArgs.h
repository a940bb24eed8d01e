// Tagged argument values: the argument lists of the bridge's encoders. Each value carries its
// kind; an object value is followed in the list by its as-function flag (a Boolean).
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

namespace orv {

class TExtObject;

// A fixed-point money amount in ten-thousandths.
struct TCurrency {
  std::int64_t Scaled = 0;
};

// A loosely typed value: null, Boolean, integer, float or text.
using TExtVariant = std::variant<std::monostate, bool, std::int64_t, double, std::string>;

struct TExtArg {
  enum class Kind { Int, Int64, Bool, Char, Float, Currency, Text, Variant, Object, Pointer };

  Kind kind = Kind::Pointer;
  std::int64_t i = 0;
  bool b = false;
  long double f = 0;
  std::string s;  // text, or the one character of a Char
  TExtVariant v;
  TExtObject* obj = nullptr;  // not owned

  TExtArg() = default;
  TExtArg(int value) : kind(Kind::Int), i(value) {}
  TExtArg(long long value) : kind(Kind::Int64), i(value) {}
  TExtArg(long value) : kind(Kind::Int64), i(value) {}
  TExtArg(bool value) : kind(Kind::Bool), b(value) {}
  TExtArg(double value) : kind(Kind::Float), f(value) {}
  TExtArg(long double value) : kind(Kind::Float), f(value) {}
  TExtArg(TCurrency value) : kind(Kind::Currency), i(value.Scaled) {}
  TExtArg(const char* value) : kind(Kind::Text), s(value) {}
  TExtArg(std::string value) : kind(Kind::Text), s(std::move(value)) {}
  TExtArg(std::string_view value) : kind(Kind::Text), s(value) {}
  TExtArg(TExtVariant value) : kind(Kind::Variant), v(std::move(value)) {}
  TExtArg(TExtObject* value) : kind(Kind::Object), obj(value) {}
  TExtArg(std::nullptr_t) : kind(Kind::Object) {}

  static TExtArg Char(std::string_view utf8Char) {
    TExtArg a;
    a.kind = Kind::Char;
    a.s = std::string(utf8Char);
    return a;
  }
  // A raw pointer (or class reference, interface): the encoders write nothing for it.
  static TExtArg Pointer() { return TExtArg(); }

  bool IsName() const { return kind == Kind::Char || kind == Kind::Text; }
};

using TExtArgs = std::vector<TExtArg>;

}  // namespace orv
