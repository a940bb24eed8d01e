#include "platform/rtti/Resources.h"

#include <mutex>
#include <vector>

#include "platform/text/Text.h"

namespace orv {

namespace {

// Guards the resource list: modules register at start-up, loads on any thread read it.
std::mutex g_resourceLock;
std::vector<TFormResource> g_resources;

}  // namespace

void RegisterResources(std::span<const TFormResource> resources) {
  std::lock_guard lock(g_resourceLock);
  for (const TFormResource& r : resources) {
    bool known = false;
    for (TFormResource& existing : g_resources)
      if (SameText(existing.Name, r.Name)) existing = r, known = true;
    if (!known) g_resources.push_back(r);
  }
}

std::optional<std::string_view> FindResource(std::string_view name) {
  std::lock_guard lock(g_resourceLock);
  for (const TFormResource& r : g_resources)
    if (SameText(r.Name, name)) return r.Text;
  return std::nullopt;
}

}  // namespace orv
