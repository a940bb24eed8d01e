// Replace-all over UTF-8 text, scanning left to right without overlap.
#pragma once

#include <string>
#include <string_view>

namespace orv {

// Every occurrence of `find` in `source` replaced by `replacement`; with `ignoreCase` ASCII
// letters compare without case. An empty `find` leaves the text unchanged.
std::string ReplaceAllText(std::string_view source, std::string_view find,
                           std::string_view replacement, bool ignoreCase);

}  // namespace orv
