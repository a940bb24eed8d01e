#include "platform/rtti/Value.h"

#include <charconv>
#include <cstdio>

#include "platform/rtti/Errors.h"
#include "platform/text/Text.h"

namespace orv {

namespace {

[[noreturn]] void Unconvertible(const Value& v, const char* to) {
  std::string what = v.Is<std::string>() ? "'" + v.Get<std::string>() + "'" : std::string("this value");
  throw EVariantError("Could not convert variant " + what + " into type " + to);
}

template <class T>
bool ParseNumber(const std::string& text, T& out) {
  const std::string t = Trim(text);
  const char* end = t.data() + t.size();
  const auto r = std::from_chars(t.data(), end, out);
  return !t.empty() && r.ec == std::errc() && r.ptr == end;
}

}  // namespace

std::int64_t Value::AsInt() const {
  if (const auto* i = std::get_if<std::int64_t>(&FData)) return *i;
  if (const auto* b = std::get_if<bool>(&FData)) return *b ? -1 : 0;  // a variant's True is -1
  if (const auto* d = std::get_if<double>(&FData)) {
    if (*d >= -9.2e18 && *d <= 9.2e18) return static_cast<std::int64_t>(*d < 0 ? *d - 0.5 : *d + 0.5);
  }
  if (const auto* s = std::get_if<std::string>(&FData)) {
    std::int64_t v = 0;
    if (ParseNumber(*s, v)) return v;
  }
  if (IsEmpty()) return 0;
  Unconvertible(*this, "Integer");
}

double Value::AsFloat() const {
  if (const auto* d = std::get_if<double>(&FData)) return *d;
  if (const auto* i = std::get_if<std::int64_t>(&FData)) return static_cast<double>(*i);
  if (const auto* b = std::get_if<bool>(&FData)) return *b ? -1.0 : 0.0;
  if (const auto* s = std::get_if<std::string>(&FData)) {
    double v = 0;
    if (ParseNumber(*s, v)) return v;
  }
  if (IsEmpty()) return 0;
  Unconvertible(*this, "Double");
}

bool Value::AsBool() const {
  if (const auto* b = std::get_if<bool>(&FData)) return *b;
  if (const auto* i = std::get_if<std::int64_t>(&FData)) return *i != 0;
  if (const auto* d = std::get_if<double>(&FData)) return *d != 0;
  if (const auto* s = std::get_if<std::string>(&FData)) {
    if (SameText(*s, "True")) return true;
    if (SameText(*s, "False")) return false;
    std::int64_t v = 0;
    if (ParseNumber(*s, v)) return v != 0;
  }
  if (IsEmpty()) return false;
  Unconvertible(*this, "Boolean");
}

std::string Value::AsText() const {
  if (const auto* s = std::get_if<std::string>(&FData)) return *s;
  if (const auto* i = std::get_if<std::int64_t>(&FData)) return std::to_string(*i);
  if (const auto* b = std::get_if<bool>(&FData)) return *b ? "True" : "False";
  if (const auto* d = std::get_if<double>(&FData)) {
    char buf[32];
    std::snprintf(buf, sizeof buf, "%.15g", *d);
    return buf;
  }
  if (IsEmpty()) return {};
  Unconvertible(*this, "String");
}

TObject* Value::AsObject() const {
  if (const auto* o = std::get_if<TObject*>(&FData)) return *o;
  if (IsEmpty()) return nullptr;
  Unconvertible(*this, "TObject");
}

TMethod Value::AsMethod() const {
  if (const auto* m = std::get_if<TMethod>(&FData)) return *m;
  if (IsEmpty()) return {};
  Unconvertible(*this, "TMethod");
}

}  // namespace orv
