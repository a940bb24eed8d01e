// TExtObjectList: a proxy for a JavaScript array held in a config attribute of an owning
// proxy ("items", "buttons", ...) or in a variable of its own. It owns the elements it takes
// over from the session's registry or that are handed to it.
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "extbridge/core/ExtObject.h"

namespace orv {

class TExtObjectList : public TExtFunction {
 public:
  static const TExtClassInfo ClassInfo;
  // Create(Owner, Attribute): takes a JS name when a session is current; emits nothing.
  TExtObjectList(TExtObject* owner, std::string attribute);
  // CreateSingleton(Attribute): a list property of a singleton: no owner, no name.
  static std::unique_ptr<TExtObjectList> CreateSingleton(std::string attribute);
  ~TExtObjectList() override;

  const TExtClassInfo& ExtClass() const override { return ClassInfo; }

  void Add(TExtObject* obj);
  void Add(std::unique_ptr<TExtObject> obj);
  int Count() const { return static_cast<int>(FObjects.size()); }
  TExtObject* Objects(int i) const;
  // Hands the list's ownership of `obj` to the caller (Free); it stays an element.
  std::unique_ptr<TExtObject> Release(TExtObject* obj);

  std::string Attribute;

 private:
  struct Element {
    TExtObject* Object;                 // not owning
    std::unique_ptr<TExtObject> Owned;  // set when the list owns it
  };
  struct SingletonTag {};
  TExtObjectList(SingletonTag, std::string attribute);
  void AddElement(TExtObject* obj);

  std::vector<Element> FObjects;
};

}  // namespace orv
