// TObject, TPersistent and TComponent: the object model every module, form and control
// builds on. An owner frees the components it owns, newest first; a component freed on
// its own leaves its owner's list first. Components that refer to each other across
// owners ask for free notification, so a reference never outlives its target.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "platform/components/Event.h"
#include "platform/runtime/Exception.h"

namespace orv {

class ClassInfo;
template <class C>
class ClassBuilder;

ORV_DECLARE_EXCEPTION(EComponentError, Exception);

// Declares a class's type information; place it first in the class body (it leaves the
// access public). The tables are defined in the class's .cpp with ORV_PUBLISHED.
#define ORV_CLASS(Class)                                                   \
 public:                                                                   \
  static const ::orv::ClassInfo& StaticClass();                            \
  const ::orv::ClassInfo& ClassType() const override { return StaticClass(); } \
  static void DescribeClass(::orv::ClassBuilder<Class>& c);

class TObject {
 public:
  virtual ~TObject() = default;
  static const ClassInfo& StaticClass();
  virtual const ClassInfo& ClassType() const { return StaticClass(); }
  const std::string& ClassName() const;
  bool InheritsFrom(const ClassInfo& ancestor) const;
};

// The event type whose only argument is the sender.
using TNotifyEvent = TEventProperty<void(TObject* sender)>;

class TPersistent : public TObject {
  ORV_CLASS(TPersistent)
  // Copies `source` into this object; raises EConvertError "Cannot assign a <source
  // class> to a <this class>" unless a subclass knows how.
  virtual void Assign(const TPersistent& source);
};

enum class TOperation { opInsert, opRemove };

// Bits of ComponentState.
enum TComponentStateBit : unsigned {
  csLoading = 1,     // properties are being read from a form resource; Loaded clears it
  csReading = 2,     // the reader is inside this component's own properties
  csDestroying = 4,  // the destructor has begun
  csInline = 8,      // created as an inline (frame) object of a form resource
};

class TComponent : public TPersistent {
  ORV_CLASS(TComponent)
  explicit TComponent(TComponent* owner);
  ~TComponent() override;
  TComponent(const TComponent&) = delete;
  TComponent& operator=(const TComponent&) = delete;

  TComponent* Owner() const { return FOwner; }
  const std::string& Name() const { return FName; }
  // Names are unique (ignoring case) among the components of one owner.
  void SetName(const std::string& name);
  std::intptr_t Tag = 0;

  int ComponentCount() const { return static_cast<int>(FComponents.size()); }
  TComponent* Components(int index) const { return FComponents.at(static_cast<std::size_t>(index)).get(); }
  int ComponentIndex() const;
  TComponent* FindComponent(std::string_view name) const;

  unsigned ComponentState() const { return FComponentState; }
  bool IsLoading() const { return (FComponentState & csLoading) != 0; }
  void SetComponentState(unsigned bits) { FComponentState |= bits; }
  void ClearComponentState(unsigned bits) { FComponentState &= ~bits; }

  // Asks to be told (Notification opRemove) when `component` is freed, and tells it the
  // same of us. Components of one owner hear of each other through the owner already.
  void FreeNotification(TComponent* component);
  void RemoveFreeNotification(TComponent* component);

  // Runs once after a form resource has been read into this component, once every
  // reference of the resource is fixed up; clears csLoading.
  virtual void Loaded();
  // The enclosing object of the resource that created this component; controls take it
  // as their parent, others ignore it.
  virtual void SetParentComponent(TComponent* parent) {}

  // A component was inserted into or is being removed from our owner tree, or a component
  // we asked free notification of is being freed. Overrides call the inherited step, which
  // passes the news on to the components we own.
  virtual void Notification(TComponent* component, TOperation operation);

 private:
  void SetOwnerField(bool set);

  TComponent* FOwner;  // not owning: the owner holds us in its FComponents
  std::string FName;
  unsigned FComponentState = 0;
  std::vector<std::unique_ptr<TComponent>> FComponents;
  std::vector<TComponent*> FFreeNotifies;  // not owning; each holds us in its own list too
};

}  // namespace orv
