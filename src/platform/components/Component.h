// TComponent: the owner tree. An owner frees the components it owns, in reverse order
// of creation; a component freed on its own leaves its owner's list first.
#pragma once

#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "platform/runtime/Exception.h"

namespace orv {

ORV_DECLARE_EXCEPTION(EComponentError, Exception);

class TObject {
 public:
  virtual ~TObject() = default;
};

enum class TOperation { opInsert, opRemove };

class TComponent : public TObject {
 public:
  explicit TComponent(TComponent* owner);
  ~TComponent() override;
  TComponent(const TComponent&) = delete;
  TComponent& operator=(const TComponent&) = delete;

  TComponent* Owner() const { return FOwner; }
  const std::string& Name() const { return FName; }
  // Names are unique (ignoring case) among the components of one owner.
  void SetName(const std::string& name);

  int ComponentCount() const { return static_cast<int>(FComponents.size()); }
  TComponent* Components(int index) const { return FComponents.at(static_cast<std::size_t>(index)).get(); }
  TComponent* FindComponent(std::string_view name) const;

  virtual void Loaded() {}

 protected:
  virtual void Notification(TComponent* component, TOperation operation) {}

 private:
  TComponent* FOwner;  // not owning: the owner holds us in its FComponents
  std::string FName;
  std::vector<std::unique_ptr<TComponent>> FComponents;
};

}  // namespace orv
