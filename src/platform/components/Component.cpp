#include "platform/components/Component.h"

#include <algorithm>

#include "platform/text/Text.h"

namespace orv {

TComponent::TComponent(TComponent* owner) : FOwner(owner) {
  if (!FOwner) return;
  FOwner->FComponents.emplace_back(this);
  FOwner->Notification(this, TOperation::opInsert);
}

TComponent::~TComponent() {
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
  auto& siblings = FOwner->FComponents;
  const auto it = std::find_if(siblings.begin(), siblings.end(), [this](const auto& p) { return p.get() == this; });
  if (it != siblings.end()) {
    it->release();  // we are being destroyed already: give up the owner's claim without freeing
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
  FName = name;
}

TComponent* TComponent::FindComponent(std::string_view name) const {
  if (name.empty()) return nullptr;
  for (const auto& c : FComponents)
    if (SameText(c->FName, name)) return c.get();
  return nullptr;
}

}  // namespace orv
