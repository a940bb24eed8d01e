#include "platform/rtti/TypInfo.h"

#include <cstring>

#include "platform/components/Component.h"
#include "platform/rtti/Errors.h"
#include "platform/rtti/Published.h"
#include "platform/text/Text.h"

namespace orv {

namespace rtti_detail {

std::int64_t CheckedInt(const Value& v, std::int64_t lo, std::int64_t hi, const PropInfo& p) {
  if (v.Is<std::string>() || v.Is<TObject*>() || v.Is<TMethod>())
    throw EPropertyConvertError("Invalid property value '" + v.AsText() + "' for " + p.Name);
  const std::int64_t i = v.AsInt();
  if (i < lo || i > hi) throw EPropertyConvertError("Value " + std::to_string(i) + " out of range for " + p.Name);
  return i;
}

int EnumOrdinal(const Value& v, const PropInfo& p) {
  int ordinal = -1;
  if (v.Is<std::string>())
    ordinal = p.Enum->Ordinal(v.Get<std::string>());
  else if (v.Is<std::int64_t>() && v.Get<std::int64_t>() >= 0 && v.Get<std::int64_t>() < p.Enum->Count())
    ordinal = static_cast<int>(v.Get<std::int64_t>());
  else if (v.Is<bool>() && p.Enum->Count() == 2)
    ordinal = v.Get<bool>() ? 1 : 0;
  if (ordinal < 0) throw EPropertyConvertError("Invalid property value '" + v.AsText() + "' for " + p.Name);
  return ordinal;
}

char CharOf(const Value& v, const PropInfo& p) {
  if (v.Is<std::int64_t>()) return static_cast<char>(CheckedInt(v, 0, 255, p));
  const std::string s = v.AsText();
  if (s.size() != 1) throw EPropertyConvertError("Invalid property value '" + s + "' for " + p.Name);
  return s[0];
}

TStrings StringsOfText(const std::string& text) {
  TStrings out;
  std::size_t start = 0;
  while (start < text.size()) {
    std::size_t end = text.find('\n', start);
    if (end == std::string::npos) end = text.size();
    std::size_t stop = end;
    if (stop > start && text[stop - 1] == '\r') --stop;
    out.Add(text.substr(start, stop - start));
    start = end + 1;
  }
  return out;
}

void RaiseWrongClass(const Value& v, const PropInfo& p) {
  const TObject* o = v.Is<TObject*>() ? v.Get<TObject*>() : nullptr;
  throw EPropertyConvertError("Invalid property value: " + (o ? o->ClassName() : std::string("this value")) +
                              " for " + p.Name + (p.ObjectClass ? " of class " + p.ObjectClass->Name() : ""));
}

}  // namespace rtti_detail

namespace {

const PropInfo& RequireProp(const TObject& instance, std::string_view name) {
  if (const PropInfo* p = instance.ClassType().FindProp(name)) return *p;
  throw EPropertyError("Property " + std::string(name) + " does not exist");
}

}  // namespace

const PropInfo* GetPropInfo(const TObject& instance, std::string_view name) { return instance.ClassType().FindProp(name); }
const PropInfo* GetPropInfo(const ClassInfo& cls, std::string_view name) { return cls.FindProp(name); }
bool IsPublishedProp(const TObject& instance, std::string_view name) { return GetPropInfo(instance, name) != nullptr; }

Value GetPropValue(TObject& instance, const PropInfo& prop) {
  if (!prop.Get) throw EPropertyError("Property " + prop.Name + " is write-only");
  return prop.Get(instance);
}

void SetPropValue(TObject& instance, const PropInfo& prop, const Value& value) {
  if (!prop.Set) throw EPropertyError("Property " + prop.Name + " is read-only");
  prop.Set(instance, value, prop);
}

Value GetPropValue(TObject& instance, std::string_view name) { return GetPropValue(instance, RequireProp(instance, name)); }
void SetPropValue(TObject& instance, std::string_view name, const Value& value) {
  SetPropValue(instance, RequireProp(instance, name), value);
}
std::int64_t GetOrdProp(TObject& instance, std::string_view name) { return GetPropValue(instance, name).AsInt(); }
void SetOrdProp(TObject& instance, std::string_view name, std::int64_t value) { SetPropValue(instance, name, Value(value)); }
TMethod GetMethodProp(TObject& instance, std::string_view name) { return GetPropValue(instance, name).AsMethod(); }
void SetMethodProp(TObject& instance, std::string_view name, const TMethod& method) {
  SetPropValue(instance, name, Value(method));
}
TObject* GetObjectProp(TObject& instance, std::string_view name) { return GetPropValue(instance, name).AsObject(); }

std::string GetEnumName(const EnumInfo& info, int ordinal) {
  if (ordinal < 0 || ordinal >= info.Count()) return {};
  return info.ValueName(ordinal);
}

int GetEnumValue(const EnumInfo& info, std::string_view name) { return info.Ordinal(name); }

std::string SetToString(const EnumInfo& info, std::uint32_t bits) {
  std::string out = "[";
  for (int i = 0; i < info.Count() && i < 32; ++i) {
    if (!(bits & (1u << i))) continue;
    if (out.size() > 1) out += ',';
    out += info.ValueName(i);
  }
  return out + "]";
}

std::uint32_t StringToSet(const EnumInfo& info, std::string_view text) {
  std::string t = Trim(text);
  if (!t.empty() && t.front() == '[') t.erase(0, 1);
  if (!t.empty() && t.back() == ']') t.pop_back();
  std::uint32_t bits = 0;
  std::string_view rest = t;
  while (!rest.empty()) {
    const std::size_t comma = rest.find(',');
    const std::string element = Trim(rest.substr(0, comma));
    if (!element.empty()) {
      const int ordinal = info.Ordinal(element);
      if (ordinal < 0 || ordinal >= 32) throw EPropertyConvertError("Invalid property element: " + element);
      bits |= 1u << ordinal;
    }
    if (comma == std::string_view::npos) break;
    rest.remove_prefix(comma + 1);
  }
  return bits;
}

TMethod MethodAddress(TObject& instance, std::string_view name) {
  const MethodInfo* m = instance.ClassType().FindMethod(name);
  if (!m) return {};
  return {m->Code, &instance, m->Signature};
}

void CopyProperties(const TPersistent& source, TPersistent& target) {
  auto& from = const_cast<TPersistent&>(source);  // read through the same accessors
  for (const PropInfo* p : source.ClassType().AllProps()) {
    if (p->Object) {
      TPersistent* a = p->Object(from);
      TPersistent* b = p->Object(target);
      if (a && b) b->Assign(*a);
    } else if (p->Get && p->Set && p->Kind != TPropKind::Component && p->Kind != TPropKind::Event) {
      p->Set(target, p->Get(from), *p);
    }
  }
}

namespace {

template <const void* PropInfo::*Accessor>
const PropInfo* FindInherited(const TObject& instance, std::string_view name) {
  const ClassInfo& own = instance.ClassType();
  const PropInfo* found = own.FindProp(name);
  if (!found) return nullptr;
  const void* accessor = found->*Accessor;
  for (const ClassInfo* c = found->Declaring->Parent(); c; c = c->Parent()) {
    const PropInfo* p = c->FindProp(name);
    if (!p) break;
    found = p;
    if (p->*Accessor != accessor) break;
    c = p->Declaring;
  }
  return found;
}

}  // namespace

const PropInfo* FindInheritedReadProp(const TObject& instance, std::string_view name) {
  return FindInherited<&PropInfo::ReaderId>(instance, name);
}

const PropInfo* FindInheritedWriteProp(const TObject& instance, std::string_view name) {
  return FindInherited<&PropInfo::WriterId>(instance, name);
}

Value GetInheritedPropValue(TObject& instance, std::string_view name) {
  const PropInfo* p = FindInheritedReadProp(instance, name);
  if (!p) throw Exception("GetInheritedPropValue: Property [" + std::string(name) + "] not found.");
  return GetPropValue(instance, *p);
}

void SetInheritedPropValue(TObject& instance, std::string_view name, const Value& value) {
  const PropInfo* p = FindInheritedWriteProp(instance, name);
  if (!p) throw Exception("SetInheritedPropValue: Property [" + std::string(name) + "] not found.");
  SetPropValue(instance, *p, value);
}

void GetPublishedPropValue(TObject& instance, std::string_view name, bool onlyIfPublished, Value& value) {
  value = Value();
  if (onlyIfPublished && !IsPublishedProp(instance, name)) return;
  value = GetPropValue(instance, name);
}

void SetPublishedPropValue(TObject* instance, std::string_view name, const Value& value, bool onlyIfPublished) {
  if (!instance) return;
  if (onlyIfPublished && !IsPublishedProp(*instance, name)) return;
  SetPropValue(*instance, name, value);
}

void HookTwinEvent(TObject* instance, std::string_view name, bool onlyIfPublished, const TMethod& method) {
  if (!instance) return;
  if (onlyIfPublished && !IsPublishedProp(*instance, name)) return;
  SetMethodProp(*instance, name, method);
}

void GetSetProperty(TObject& instance, std::string_view name, std::size_t size, void* buffer) {
  Value v;
  GetPublishedPropValue(instance, name, false, v);
  const auto bits = static_cast<std::uint32_t>(v.AsInt());
  if (size > 4) throw Exception("GetSetProperty: Unexpected buffer size!");
  const unsigned char bytes[4] = {static_cast<unsigned char>(bits), static_cast<unsigned char>(bits >> 8),
                                  static_cast<unsigned char>(bits >> 16), static_cast<unsigned char>(bits >> 24)};
  std::memcpy(buffer, bytes, size);
}

void SetSetProperty(TObject& instance, std::string_view name, std::size_t size, const void* buffer) {
  if (size > 4) throw Exception("SetSetProperty: Unexpected buffer size!");
  unsigned char bytes[4] = {0, 0, 0, 0};
  std::memcpy(bytes, buffer, size);
  const std::uint32_t bits = bytes[0] | (bytes[1] << 8) | (bytes[2] << 16) | (static_cast<std::uint32_t>(bytes[3]) << 24);
  SetPublishedPropValue(&instance, name, Value(static_cast<std::int64_t>(bits)), false);
}

int EventParamCount(const ClassInfo& cls, std::string_view name) {
  const PropInfo* p = cls.FindProp(name);
  return p && p->Kind == TPropKind::Event ? p->EventParamCount : 0;
}

}  // namespace orv

namespace orv {

namespace {

struct ColorIdent {
  const char* Name;
  std::uint32_t Value;
};

// RGB colours are 0x00BBGGRR; system colours 0xFF000000 plus the system colour index.
constexpr ColorIdent kColors[] = {
    {"clBlack", 0x000000},          {"clMaroon", 0x000080},         {"clGreen", 0x008000},
    {"clOlive", 0x008080},          {"clNavy", 0x800000},           {"clPurple", 0x800080},
    {"clTeal", 0x808000},           {"clGray", 0x808080},           {"clSilver", 0xC0C0C0},
    {"clRed", 0x0000FF},            {"clLime", 0x00FF00},           {"clYellow", 0x00FFFF},
    {"clBlue", 0xFF0000},           {"clFuchsia", 0xFF00FF},        {"clAqua", 0xFFFF00},
    {"clWhite", 0xFFFFFF},          {"clMoneyGreen", 0xC0DCC0},     {"clSkyBlue", 0xF0CAA6},
    {"clCream", 0xF0FBFF},          {"clMedGray", 0xA4A0A0},        {"clNone", 0x1FFFFFFF},
    {"clDefault", 0x20000000},      {"clScrollBar", 0xFF000000},    {"clBackground", 0xFF000001},
    {"clActiveCaption", 0xFF000002}, {"clInactiveCaption", 0xFF000003}, {"clMenu", 0xFF000004},
    {"clWindow", 0xFF000005},       {"clWindowFrame", 0xFF000006},  {"clMenuText", 0xFF000007},
    {"clWindowText", 0xFF000008},   {"clCaptionText", 0xFF000009},  {"clActiveBorder", 0xFF00000A},
    {"clInactiveBorder", 0xFF00000B}, {"clAppWorkSpace", 0xFF00000C}, {"clHighlight", 0xFF00000D},
    {"clHighlightText", 0xFF00000E}, {"clBtnFace", 0xFF00000F},     {"clBtnShadow", 0xFF000010},
    {"clGrayText", 0xFF000011},     {"clBtnText", 0xFF000012},      {"clInactiveCaptionText", 0xFF000013},
    {"clBtnHighlight", 0xFF000014}, {"cl3DDkShadow", 0xFF000015},   {"cl3DLight", 0xFF000016},
    {"clInfoText", 0xFF000017},     {"clInfoBk", 0xFF000018},
};

}  // namespace

bool IdentToColor(std::string_view ident, std::int32_t& color) {
  for (const ColorIdent& c : kColors)
    if (SameText(c.Name, ident)) {
      color = static_cast<std::int32_t>(c.Value);
      return true;
    }
  return false;
}

std::string ColorToString(std::int32_t color) {
  for (const ColorIdent& c : kColors)
    if (static_cast<std::int32_t>(c.Value) == color) return c.Name;
  return std::to_string(color);
}

}  // namespace orv
