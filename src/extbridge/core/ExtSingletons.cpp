#include "extbridge/core/ExtSingletons.h"

#include <algorithm>
#include <iterator>

namespace orv {
namespace {

std::size_t UnitRank(const std::string& name) {
  auto it = std::find(std::begin(kExtSingletonUnitOrder), std::end(kExtSingletonUnitOrder), name);
  return static_cast<std::size_t>(it - std::begin(kExtSingletonUnitOrder));
}

}  // namespace

void TExtSingletons::Start(std::vector<TExtSingletonUnit> units) {
  Stop();
  std::stable_sort(units.begin(), units.end(),
                   [](const TExtSingletonUnit& a, const TExtSingletonUnit& b) {
                     return UnitRank(a.Name) < UnitRank(b.Name);
                   });
  try {
    for (auto& unit : units)
      for (auto& entry : unit.Entries) FLive.push_back({entry.Create(), entry.Clear});
  } catch (...) {
    Stop();
    throw;
  }
}

void TExtSingletons::Stop() {
  while (!FLive.empty()) {
    Live last = std::move(FLive.back());
    FLive.pop_back();
    if (last.Clear) last.Clear();
    last.Object.reset();
  }
}

}  // namespace orv
