#include "platform/graphics/Icon.h"

#include "platform/rtti/Published.h"

namespace orv {

ORV_PUBLISHED(TIcon, TPersistent) { c.Prop<&TIcon::Data>("Data"); }

void TIcon::Assign(const TPersistent& source) {
  const auto* other = dynamic_cast<const TIcon*>(&source);
  if (!other) return TPersistent::Assign(source);
  Data = other->Data;
}

}  // namespace orv
