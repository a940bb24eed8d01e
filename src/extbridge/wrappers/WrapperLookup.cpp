#include "extbridge/wrappers/WrapperRegistry.h"

#include <strings.h>

#include "platform/rtti/ClassInfo.h"

namespace orv {

const TExtWrapperClass* FindExtWrapperClass(std::string_view name) {
  for (const TExtWrapperClass& c : ExtWrapperClasses()) {
    std::string_view n(c.Name);
    if (n.size() == name.size() && strncasecmp(n.data(), name.data(), n.size()) == 0) return &c;
  }
  return nullptr;
}

void RegisterExtWrapperClasses() {
  for (const TExtWrapperClass& c : ExtWrapperClasses()) RegisterClass(c.Rtti());
}

}  // namespace orv
