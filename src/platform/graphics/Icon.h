// TIcon: an icon picture as a form resource stores it: the bytes of an icon file. Empty
// until a resource or code gives it data.
#pragma once

#include <string>

#include "platform/components/Component.h"

namespace orv {

class TIcon : public TPersistent {
  ORV_CLASS(TIcon)
  TIcon() = default;
  void Assign(const TPersistent& source) override;

  bool Empty() const { return Data.empty(); }
  std::string Data;  // the icon file's bytes
};

}  // namespace orv
