#include "platform/rtti/FormReader.h"

#include <algorithm>
#include <mutex>
#include <shared_mutex>
#include <vector>

#include "platform/components/Collection.h"
#include "platform/components/Component.h"
#include "platform/components/DataModule.h"
#include "platform/rtti/Errors.h"
#include "platform/rtti/FormText.h"
#include "platform/rtti/Resources.h"
#include "platform/rtti/TypInfo.h"
#include "platform/text/Strings.h"
#include "platform/text/Text.h"

namespace orv {

namespace {

// The global name-space lock (see GlobalNameSpace): guards the lookup list and the
// unique-name slot here, and the data-module slots and default list of DataModule.cpp.
// Modules install and remove hooks at start and end; form loads on request threads read.
std::shared_mutex g_globalNameLock;
std::vector<TFindGlobalComponent> g_globalNameProcs;
TIsUniqueGlobalComponentName g_isUniqueNameProc = &DefaultIsUniqueGlobalComponentName;

[[noreturn]] void BadValue(const FormValue& v) {
  throw EPropertyConvertError("Invalid property value " + v.Describe());
}

// A scalar resource value as the property's kind takes it.
Value ScalarValue(const PropInfo& p, const FormValue& v) {
  using K = FormValue::Kind;
  const bool isBoolIdent = v.Type == K::Ident && (SameText(v.Text, "True") || SameText(v.Text, "False"));
  switch (p.Kind) {
    case TPropKind::Integer:
      if (v.Type == K::Integer) return Value(v.Int);
      break;
    case TPropKind::Color: {
      if (v.Type == K::Integer) return Value(v.Int);
      std::int32_t color = 0;
      if (v.Type == K::Ident && IdentToColor(v.Text, color)) return Value(std::int64_t{color});
      break;
    }
    case TPropKind::Enum:
      if (v.Type == K::Ident) return Value(v.Text);  // the setter knows the names
      if (v.Type == K::Integer) return Value(v.Int);
      break;
    case TPropKind::Set:
      if (v.Type == K::Set) {
        std::uint32_t bits = 0;
        for (const std::string& e : v.Elements) {
          const int ordinal = p.Enum->Ordinal(e);
          if (ordinal < 0 || ordinal >= 32) throw EPropertyConvertError("Invalid property element " + e);
          bits |= 1u << ordinal;
        }
        return Value(static_cast<std::int64_t>(bits));
      }
      break;
    case TPropKind::Boolean:
      if (isBoolIdent) return Value(SameText(v.Text, "True"));
      break;
    case TPropKind::Text:
      if (v.Type == K::String || v.Type == K::Binary) return Value(v.Text);
      break;
    case TPropKind::Char:
      if (v.Type == K::String && v.Text.size() == 1) return Value(v.Text);
      if (v.Type == K::Integer) return Value(v.Int);
      break;
    case TPropKind::Float:
    case TPropKind::DateTime:
      if (v.Type == K::Float) return Value(v.Float);
      if (v.Type == K::Integer) return Value(static_cast<double>(v.Int));
      break;
    case TPropKind::Variant:
      if (v.Type == K::Integer) return Value(v.Int);
      if (v.Type == K::Float) return Value(v.Float);
      if (v.Type == K::String || v.Type == K::Binary) return Value(v.Text);
      if (isBoolIdent) return Value(SameText(v.Text, "True"));
      break;
    default:
      break;
  }
  BadValue(v);
}

class Reader {
 public:
  explicit Reader(TComponent& root) : FRoot(root) {}

  void Read(const FormObject& tree) {
    try {
      ReadRoot(tree);
      FixupReferences();
    } catch (...) {
      for (TComponent* c : FLoaded) c->ClearComponentState(csLoading | csReading);
      throw;
    }
    for (TComponent* c : FLoaded) c->ClearComponentState(csReading);
    for (TComponent* c : FLoaded) {
      c->Loaded();
      c->ClearComponentState(csLoading);
    }
  }

 private:
  struct Fixup {
    TPersistent* Target;
    const PropInfo* Prop;
    std::string Name;
    std::string Where;
  };

  void Mark(TComponent& c) {
    c.SetComponentState(csLoading | csReading);
    if (std::find(FLoaded.begin(), FLoaded.end(), &c) == FLoaded.end()) FLoaded.push_back(&c);
  }

  void ReadRoot(const FormObject& tree) {
    const ClassInfo* named = nullptr;
    for (const ClassInfo* c = &FRoot.ClassType(); c && !named; c = c->Parent())
      if (SameText(c->Name(), tree.ClassName)) named = c;
    if (!named)
      throw EReadError("Error reading " + tree.Name + ": the root class " + tree.ClassName + " is not " +
                       FRoot.ClassName() + " or one of its ancestors");
    Mark(FRoot);
    if (!tree.Name.empty() && !SameText(FRoot.Name(), tree.Name)) FRoot.SetName(UniqueRootName(tree.Name));
    const std::string where = tree.Name.empty() ? FRoot.ClassName() : tree.Name;
    ReadProps(FRoot, tree.Props, where);
    for (const FormObject& child : tree.Children) ReadChild(FRoot, child, where);
  }

  // The platform's unique global name: a name the unique-name check refuses (another live
  // component of that name, in the scope the check answers for) makes ours "_1", "_2", ...
  // The root's own name never counts against it.
  std::string UniqueRootName(const std::string& name) const {
    const auto taken = [&](const std::string& n) {
      return !SameText(FRoot.Name(), n) && !IsUniqueGlobalComponentName(n);
    };
    if (!taken(name)) return name;
    for (int i = 1;; ++i)
      if (!taken(name + "_" + std::to_string(i))) return name + "_" + std::to_string(i);
  }

  void ReadChild(TComponent& enclosing, const FormObject& node, const std::string& parentWhere) {
    const std::string where = parentWhere + "." + (node.Name.empty() ? node.ClassName : node.Name);
    TComponent* comp = node.Type == FormObject::Kind::Object ? nullptr : FRoot.FindComponent(node.Name);
    if (node.Type == FormObject::Kind::Inherited && !comp)
      throw EReadError("Error reading " + where + ": the inherited component " + node.Name + " does not exist");
    if (comp) {
      if (const ClassInfo* named = FindClass(node.ClassName); named && !comp->InheritsFrom(*named))
        throw EReadError("Error reading " + where + ": " + node.Name + " is a " + comp->ClassName() + ", not a " +
                         node.ClassName);
      Mark(*comp);
    } else {
      const ClassInfo& cls = GetClass(node.ClassName);
      comp = cls.Create(&FRoot);  // owned by the root from here on
      if (node.Type == FormObject::Kind::Inline) comp->SetComponentState(csInline);
      Mark(*comp);
      comp->SetName(node.Name);
      comp->SetParentComponent(&enclosing);
    }
    ReadProps(*comp, node.Props, where);
    for (const FormObject& child : node.Children) ReadChild(*comp, child, where);
  }

  void ReadProps(TPersistent& obj, const std::vector<FormProperty>& props, const std::string& where) {
    for (const FormProperty& prop : props) {
      try {
        ReadProp(obj, prop.Name, prop.Value, where);
      } catch (const EReadError&) {
        throw;
      } catch (const EClassNotFound&) {
        throw;
      } catch (const std::exception& e) {
        throw EReadError("Error reading " + where + "." + prop.Name + " (line " + std::to_string(prop.Line) +
                         "): " + e.what());
      }
    }
  }

  void ReadProp(TPersistent& obj, std::string_view name, const FormValue& value, const std::string& where) {
    TPersistent* target = &obj;
    std::string_view rest = name;
    while (true) {
      const std::size_t dot = rest.find('.');
      const std::string_view segment = rest.substr(0, dot);
      const PropInfo* p = target->ClassType().FindProp(segment);
      if (!p) throw EPropertyError("Property " + std::string(segment) + " does not exist");
      if (dot == std::string_view::npos) return SetProp(*target, *p, value, where + "." + std::string(name));
      rest.remove_prefix(dot + 1);
      if (p->Kind == TPropKind::StringList && SameText(rest, "Strings"))
        return SetProp(*target, *p, value, where + "." + std::string(name));
      if (!p->Object) throw EPropertyError("Property " + std::string(segment) + " has no sub-properties");
      target = p->Object(*target);
      if (!target) throw EPropertyError("Property " + std::string(segment) + " is not assigned");
    }
  }

  void SetProp(TPersistent& obj, const PropInfo& p, const FormValue& v, const std::string& where) {
    using K = FormValue::Kind;
    switch (p.Kind) {
      case TPropKind::Component:
        if (v.Type != K::Ident) BadValue(v);
        if (SameText(v.Text, "nil"))
          SetPropValue(obj, p, Value(static_cast<TObject*>(nullptr)));
        else
          FFixups.push_back({&obj, &p, v.Text, where});
        return;
      case TPropKind::Event: {
        if (v.Type != K::Ident) BadValue(v);
        if (SameText(v.Text, "nil")) return SetPropValue(obj, p, Value(TMethod{}));
        const TMethod method = MethodAddress(FRoot, v.Text);
        if (!method) throw EPropertyConvertError("Method " + v.Text + " not found in " + FRoot.ClassName());
        return SetPropValue(obj, p, Value(method));
      }
      case TPropKind::StringList: {
        TStrings lines;
        if (v.Type == K::String) lines.Add(v.Text);
        else if (v.Type != K::List) BadValue(v);
        for (const FormValue& item : v.Items) {
          if (item.Type == K::List || item.Type == K::Collection || item.Type == K::Set) BadValue(item);
          lines.Add(item.Type == K::Integer ? std::to_string(item.Int) : item.Text);
        }
        if (p.Strings && !p.Set) {
          *p.Strings(obj) = std::move(lines);
          return;
        }
        return SetPropValue(obj, p, Value(lines.Text()));
      }
      case TPropKind::Collection: {
        if (v.Type != K::Collection) BadValue(v);
        auto* collection = dynamic_cast<TCollection*>(p.Object(obj));
        if (!collection) throw EPropertyError("Property " + p.Name + " is not assigned");
        collection->Clear();
        for (std::size_t i = 0; i < v.CollectionItems.size(); ++i) {
          TCollectionItem& item = collection->Add();
          ReadProps(item, v.CollectionItems[i].Props, where + "[" + std::to_string(i) + "]");
        }
        return;
      }
      case TPropKind::Object:
        BadValue(v);
      default:
        return SetPropValue(obj, p, ScalarValue(p, v));
    }
  }

  TComponent* Resolve(std::string_view name) const {
    const std::size_t dot = name.find('.');
    if (dot == std::string_view::npos) {
      if (TComponent* c = FRoot.FindComponent(name)) return c;
      if (SameText(FRoot.Name(), name)) return &FRoot;
      return FindGlobalComponent(name);
    }
    const std::string_view module = name.substr(0, dot);
    TComponent* owner = SameText(FRoot.Name(), module) ? &FRoot : FindGlobalComponent(module);
    return owner ? owner->FindComponent(name.substr(dot + 1)) : nullptr;
  }

  void FixupReferences() {
    for (const Fixup& f : FFixups) {
      TComponent* target = Resolve(f.Name);
      if (!target) throw EReadError("Error reading " + f.Where + ": component " + f.Name + " not found");
      try {
        SetPropValue(*f.Target, *f.Prop, Value(static_cast<TObject*>(target)));
      } catch (const std::exception& e) {
        throw EReadError("Error reading " + f.Where + ": " + e.what());
      }
    }
  }

  TComponent& FRoot;
  std::vector<TComponent*> FLoaded;  // not owning: the root and what it owns, in reading order
  std::vector<Fixup> FFixups;
};

bool LoadChain(TComponent& root, const ClassInfo* cls, const ClassInfo& stop) {
  if (!cls || cls == &stop || cls == &TComponent::StaticClass()) return false;
  bool any = LoadChain(root, cls->Parent(), stop);
  if (const auto text = FindResource(UpperCase(cls->Name()))) {
    ReadComponentText(root, *text);
    any = true;
  }
  return any;
}

}  // namespace

void ReadComponentText(TComponent& root, std::string_view text) { ReadComponentTree(root, ParseFormText(text)); }

void ReadComponentTree(TComponent& root, const FormObject& tree) { Reader(root).Read(tree); }

bool InitInheritedComponent(TComponent& root, const ClassInfo& stop) { return LoadChain(root, &root.ClassType(), stop); }

std::shared_mutex& GlobalNameSpace() { return g_globalNameLock; }

void RegisterFindGlobalComponentProc(TFindGlobalComponent proc) {
  std::unique_lock lock(g_globalNameLock);
  RegisterFindGlobalComponentProcLocked(proc);
}

void UnregisterFindGlobalComponentProc(TFindGlobalComponent proc) {
  std::unique_lock lock(g_globalNameLock);
  UnregisterFindGlobalComponentProcLocked(proc);
}

void RegisterFindGlobalComponentProcLocked(TFindGlobalComponent proc) { g_globalNameProcs.push_back(proc); }

void UnregisterFindGlobalComponentProcLocked(TFindGlobalComponent proc) { std::erase(g_globalNameProcs, proc); }

TComponent* FindGlobalComponent(std::string_view name) {
  std::shared_lock lock(g_globalNameLock);
  for (TFindGlobalComponent proc : g_globalNameProcs)
    if (TComponent* c = proc(name)) return c;
  return FindDefaultDataModuleLocked(name);
}

bool IsUniqueGlobalComponentName(std::string_view name) {
  TIsUniqueGlobalComponentName proc;
  {
    std::shared_lock lock(g_globalNameLock);
    proc = g_isUniqueNameProc;
  }
  return proc ? proc(name) : DefaultIsUniqueGlobalComponentName(name);
}

bool DefaultIsUniqueGlobalComponentName(std::string_view name) { return FindGlobalComponent(name) == nullptr; }

TIsUniqueGlobalComponentName IsUniqueGlobalComponentNameProc() { return g_isUniqueNameProc; }

void SetIsUniqueGlobalComponentNameProc(TIsUniqueGlobalComponentName proc) { g_isUniqueNameProc = proc; }

}  // namespace orv
