#include "platform/components/Component.h"

#include <algorithm>

#include "platform/rtti/Published.h"
#include "platform/text/Text.h"

namespace orv {

const ClassInfo& TObject::StaticClass() {
  static const ClassInfo info("TObject", nullptr, nullptr, [](ClassInfo&) {});
  return info;
}

const std::string& TObject::ClassName() const { return ClassType().Name(); }

bool TObject::InheritsFrom(const ClassInfo& ancestor) const { return ClassType().InheritsFrom(ancestor); }

ORV_PUBLISHED(TPersistent, TObject) {}

void TPersistent::Assign(const TPersistent& source) {
  throw EConvertError("Cannot assign a " + source.ClassName() + " to a " + ClassName());
}

ORV_PUBLISHED(TComponent, TPersistent) {
  c.Prop<&TComponent::Name, &TComponent::SetName>("Name");
  c.Prop<&TComponent::Tag>("Tag").Default = Value(0);
}

TComponent::TComponent(TComponent* owner) : FOwner(owner) {
  if (!FOwner) return;
  FOwner->FComponents.emplace_back(this);
  FOwner->Notification(this, TOperation::opInsert);
}

TComponent::~TComponent() {
  FComponentState |= csDestroying;
  // Those who asked to hear of our end hear of it while we are still whole enough to
  // compare pointers with; each drops its link to us.
  while (!FFreeNotifies.empty()) {
    TComponent* other = FFreeNotifies.back();
    FFreeNotifies.pop_back();
    std::erase(other->FFreeNotifies, this);
    other->Notification(this, TOperation::opRemove);
  }
  // Owned components go first, newest first; each is detached before it is freed so it
  // does not look for itself in our list.
  while (!FComponents.empty()) {
    std::unique_ptr<TComponent> child = std::move(FComponents.back());
    FComponents.pop_back();
    child->FOwner = nullptr;
    Notification(child.get(), TOperation::opRemove);
    child.reset();
  }
  if (!FOwner) return;
  // The owner's published field stops pointing at us. Only the owner's base part may be
  // left when it frees us, and the base class has no fields of its own.
  if (!(FOwner->FComponentState & csDestroying)) SetOwnerField(false);
  auto& siblings = FOwner->FComponents;
  const auto it = std::find_if(siblings.begin(), siblings.end(), [this](const auto& p) { return p.get() == this; });
  if (it != siblings.end()) {
    (void)it->release();  // we are being destroyed already: give up the owner's claim without freeing
    siblings.erase(it);
  }
  FOwner->Notification(this, TOperation::opRemove);
}

void TComponent::SetName(const std::string& name) {
  if (SameText(name, FName)) {
    FName = name;
    return;
  }
  if (FOwner && !name.empty() && FOwner->FindComponent(name))
    throw EComponentError("A component named " + name + " already exists");
  const FieldInfo* newField = FOwner && !name.empty() ? FOwner->ClassType().FindField(name) : nullptr;
  if (newField && !InheritsFrom(*newField->Class))
    throw EComponentError("Field " + name + " of " + FOwner->ClassName() + " cannot hold a " + ClassName());
  SetOwnerField(false);
  FName = name;
  if (newField) newField->Set(*FOwner, this);
}

void TComponent::SetOwnerField(bool set) {
  if (!FOwner || FName.empty()) return;
  const FieldInfo* field = FOwner->ClassType().FindField(FName);
  if (!field) return;
  if (set) {
    if (InheritsFrom(*field->Class)) field->Set(*FOwner, this);
  } else if (field->Get(*FOwner) == this) {
    field->Set(*FOwner, nullptr);
  }
}

int TComponent::ComponentIndex() const {
  if (!FOwner) return -1;
  const auto& siblings = FOwner->FComponents;
  for (std::size_t i = 0; i < siblings.size(); ++i)
    if (siblings[i].get() == this) return static_cast<int>(i);
  return -1;
}

TComponent* TComponent::FindComponent(std::string_view name) const {
  if (name.empty()) return nullptr;
  for (const auto& c : FComponents)
    if (SameText(c->FName, name)) return c.get();
  return nullptr;
}

void TComponent::FreeNotification(TComponent* component) {
  if (!component || component == this) return;
  if (FOwner && component->FOwner == FOwner) return;  // the owner tells us both already
  if (std::find(FFreeNotifies.begin(), FFreeNotifies.end(), component) != FFreeNotifies.end()) return;
  FFreeNotifies.push_back(component);
  component->FFreeNotifies.push_back(this);
}

void TComponent::RemoveFreeNotification(TComponent* component) {
  if (!component) return;
  std::erase(FFreeNotifies, component);
  std::erase(component->FFreeNotifies, this);
}

void TComponent::Loaded() { FComponentState &= ~csLoading; }

void TComponent::Notification(TComponent* component, TOperation operation) {
  if (!component) return;
  // A child may free a sibling from its own notification, so walk by index.
  for (std::size_t i = 0; i < FComponents.size(); ++i) FComponents[i]->Notification(component, operation);
}

}  // namespace orv
