#include "platform/rtti/ClassInfo.h"

#include <algorithm>
#include <mutex>

#include "platform/components/Component.h"
#include "platform/rtti/Errors.h"
#include "platform/text/Text.h"

namespace orv {

const char* PropKindName(TPropKind kind) {
  static constexpr const char* kNames[] = {"Integer", "Enum",      "Set",       "Boolean",    "Text",
                                           "Char",    "Color",     "Float",     "DateTime",   "Object",
                                           "Component", "Event",   "StringList", "Collection", "Variant"};
  return kNames[static_cast<int>(kind)];
}

EnumInfo::EnumInfo(std::string_view typeName, std::string_view names) : FName(typeName) {
  while (!names.empty()) {
    const std::size_t comma = names.find(',');
    std::string name = Trim(names.substr(0, comma));
    if (const std::size_t eq = name.find('='); eq != std::string::npos) name = Trim(name.substr(0, eq));
    if (!name.empty()) FNames.push_back(std::move(name));
    if (comma == std::string_view::npos) break;
    names.remove_prefix(comma + 1);
  }
}

int EnumInfo::Ordinal(std::string_view name) const {
  for (std::size_t i = 0; i < FNames.size(); ++i)
    if (SameText(FNames[i], name)) return static_cast<int>(i);
  return -1;
}

ClassInfo::ClassInfo(std::string name, const ClassInfo* parent, Factory factory, void (*describe)(ClassInfo&))
    : FName(std::move(name)), FParent(parent), FFactory(factory) {
  describe(*this);
}

bool ClassInfo::InheritsFrom(const ClassInfo& ancestor) const {
  for (const ClassInfo* c = this; c; c = c->FParent)
    if (c == &ancestor) return true;
  return false;
}

TComponent* ClassInfo::Create(TComponent* owner) const {
  if (!FFactory) throw EClassNotFound("Class " + FName + " cannot be created by name");
  // Without an owner nobody would free the component: the reader always passes one.
  if (!owner) throw EComponentError("Class " + FName + " created without an owner");
  return FFactory(owner);
}

const PropInfo* ClassInfo::FindOwnProp(std::string_view name) const {
  for (const PropInfo& p : FProps)
    if (SameText(p.Name, name)) return &p;
  return nullptr;
}

const PropInfo* ClassInfo::FindProp(std::string_view name) const {
  for (const ClassInfo* c = this; c; c = c->FParent)
    if (const PropInfo* p = c->FindOwnProp(name)) return p;
  return nullptr;
}

std::vector<const PropInfo*> ClassInfo::AllProps() const {
  std::vector<const ClassInfo*> chain;
  for (const ClassInfo* c = this; c; c = c->FParent) chain.push_back(c);
  std::vector<const PropInfo*> out;
  for (auto it = chain.rbegin(); it != chain.rend(); ++it)
    for (const PropInfo& p : (*it)->FProps) {
      const auto same = std::find_if(out.begin(), out.end(), [&](const PropInfo* q) { return SameText(q->Name, p.Name); });
      if (same != out.end())
        *same = &p;  // a redeclaration takes the place of the inherited one
      else
        out.push_back(&p);
    }
  return out;
}

const MethodInfo* ClassInfo::FindMethod(std::string_view name) const {
  for (const ClassInfo* c = this; c; c = c->FParent)
    for (const MethodInfo& m : c->FMethods)
      if (SameText(m.Name, name)) return &m;
  return nullptr;
}

const FieldInfo* ClassInfo::FindField(std::string_view name) const {
  for (const ClassInfo* c = this; c; c = c->FParent)
    for (const FieldInfo& f : c->FFields)
      if (SameText(f.Name, name)) return &f;
  return nullptr;
}

void ClassInfo::AddField(FieldInfo field) { FFields.push_back(std::move(field)); }

PropInfo& ClassInfo::AddProp(PropInfo prop) {
  prop.Declaring = this;
  FProps.push_back(std::move(prop));
  return FProps.back();
}

void ClassInfo::AddMethod(MethodInfo method) { FMethods.push_back(std::move(method)); }

namespace {

// Guards the registry: module initialisation writes it, form loads on request threads
// read it.
std::mutex g_registryLock;
std::vector<const ClassInfo*> g_registry;

}  // namespace

void RegisterClass(const ClassInfo& info) {
  std::lock_guard lock(g_registryLock);
  for (const ClassInfo*& known : g_registry)
    if (SameText(known->Name(), info.Name())) {
      known = &info;  // the newest registration of a name wins
      return;
    }
  g_registry.push_back(&info);
}

void RegisterClasses(std::initializer_list<const ClassInfo*> infos) {
  for (const ClassInfo* info : infos) RegisterClass(*info);
}

void UnRegisterClass(const ClassInfo& info) {
  std::lock_guard lock(g_registryLock);
  std::erase(g_registry, &info);
}

const ClassInfo* FindClass(std::string_view name) {
  std::lock_guard lock(g_registryLock);
  for (const ClassInfo* known : g_registry)
    if (SameText(known->Name(), name)) return known;
  return nullptr;
}

const ClassInfo& GetClass(std::string_view name) {
  if (const ClassInfo* info = FindClass(name)) return *info;
  throw EClassNotFound("Class " + std::string(name) + " not found");
}

}  // namespace orv
