// Form resources compiled into the binary: text files of the source tree, registered by
// the module that holds them (see cmake/OrvResources.cmake) and found by the class name
// in capitals.
#pragma once

#include <optional>
#include <span>
#include <string_view>

namespace orv {

struct TFormResource {
  std::string_view Name;  // the class name in capitals: "TORVANEMIKROTIKLOGGER"
  std::string_view Text;
};

// The entries must live as long as the process (the generated tables are constants).
void RegisterResources(std::span<const TFormResource> resources);
// Case is ignored, as resource names are.
std::optional<std::string_view> FindResource(std::string_view name);

}  // namespace orv
