#include "extbridge/core/ExtObjectList.h"

#include "extbridge/core/ExtThread.h"
#include "extbridge/core/JSEncoding.h"
#include "platform/text/TextReplace.h"

namespace orv {

const TExtClassInfo TExtObjectList::ClassInfo = {"TExtObjectList", &TExtFunction::ClassInfo};

TExtObjectList::TExtObjectList(TExtObject* owner, std::string attribute)
    : TExtFunction(owner), Attribute(std::move(attribute)) {
  Created = true;
  if (GetCurrentSession()) NewJSName();
}

TExtObjectList::TExtObjectList(SingletonTag, std::string attribute)
    : TExtFunction(nullptr), Attribute(std::move(attribute)) {}

std::unique_ptr<TExtObjectList> TExtObjectList::CreateSingleton(std::string attribute) {
  return std::unique_ptr<TExtObjectList>(new TExtObjectList(SingletonTag{}, std::move(attribute)));
}

TExtObjectList::~TExtObjectList() {
  // Elements go without JavaScript; each one's destructor only leaves the registry.
  for (auto& el : FObjects) {
    std::unique_ptr<TExtObject> owned = std::move(el.Owned);
    if (owned) owned->Created = false;
    owned.reset();
  }
  FObjects.clear();
}

TExtObject* TExtObjectList::Objects(int i) const {
  if (i < 0 || i >= Count()) return nullptr;
  return FObjects[static_cast<std::size_t>(i)].Object;
}

std::unique_ptr<TExtObject> TExtObjectList::Release(TExtObject* obj) {
  for (auto& el : FObjects) {
    if (el.Object != obj || !el.Owned) continue;
    el.Object = nullptr;
    obj->FOwningList = nullptr;
    return std::move(el.Owned);
  }
  return nullptr;
}

void TExtObjectList::Add(std::unique_ptr<TExtObject> obj) {
  TExtObject* raw = obj.get();
  AddElement(raw);
  for (auto& el : FObjects)
    if (el.Object == raw && !el.Owned) {
      el.Owned = std::move(obj);
      raw->FOwningList = this;
    }
}

void TExtObjectList::Add(TExtObject* obj) {
  AddElement(obj);
  // A declared proxy passes from the session's registry to the list; the name stays known.
  if (obj->FRegisteredIn) {
    if (auto owned = obj->FRegisteredIn->TakeOwnership(obj)) {
      FObjects.back().Owned = std::move(owned);
      obj->FOwningList = this;
    }
  }
}

void TExtObjectList::AddElement(TExtObject* obj) {
  TExtThread& thread = CurrentThread();
  TExtObject* owner = Owner();
  const std::string ownerName = owner ? owner->JSName() : "";
  if (FObjects.empty()) {
    if (owner) {
      if (DeclaredInResponse(ownerName))
        owner->JSCode(Attribute + ":[/*" + FJSName + "*/]", ownerName);
    } else {
      thread.JSCode("/*var*/ " + FJSName + "=[/*" + FJSName + "*/];");
      thread.AddToGarbage(FJSName, nullptr);
    }
  }
  FObjects.push_back({obj, nullptr});
  const bool present = thread.Response.find(FJSName) != std::string::npos;
  std::string element;
  if (obj->Created && present) {
    if (obj->LastCommand().rfind(obj->JSName() + ".clone", 0) == 0)
      element = obj->ExtractCommand();
    else
      element = obj->JSName();
  } else {
    std::string tmpl;
    if (!thread.IsAjax() || !owner) {
      tmpl = "%s";
    } else if (obj->Created) {
      tmpl = ownerName + ".add(" + obj->JSName() + ");";
    } else if (present) {
      tmpl = "%s";
    } else {
      tmpl = "/*var*/ " + obj->JSName() + "=" + ownerName + ".add(%s);";
      thread.AddToGarbage(obj->JSName(), nullptr);
    }
    std::string literal = Attribute == "items"
                              ? "new " + obj->JSClassName() + "({/*" + obj->JSName() + "*/})"
                              : "{/*" + obj->JSName() + "*/}";
    element = ReplaceAllText(tmpl, "%s", literal, false);
  }
  obj->Created = true;
  obj->JSCode(element, FJSName, ownerName);
  if (owner && obj->JSClassName() == "Ext.ux.CodePress")
    owner->JSCode(ownerName + ".on(\"resize\", function(){" + ownerName + ".items.get(" +
                  std::to_string(FObjects.size() - 1) + ").resize();});");
}

}  // namespace orv
