#include "platform/text/TextReplace.h"

#include <cctype>

namespace orv {
namespace {

bool MatchesAt(std::string_view text, std::size_t at, std::string_view find, bool ignoreCase) {
  if (text.size() - at < find.size()) return false;
  for (std::size_t i = 0; i < find.size(); ++i) {
    char a = text[at + i], b = find[i];
    if (ignoreCase) {
      a = static_cast<char>(std::tolower(static_cast<unsigned char>(a)));
      b = static_cast<char>(std::tolower(static_cast<unsigned char>(b)));
    }
    if (a != b) return false;
  }
  return true;
}

}  // namespace

std::string ReplaceAllText(std::string_view source, std::string_view find,
                           std::string_view replacement, bool ignoreCase) {
  if (find.empty()) return std::string(source);
  std::string out;
  out.reserve(source.size());
  std::size_t i = 0;
  while (i < source.size()) {
    if (MatchesAt(source, i, find, ignoreCase)) {
      out += replacement;
      i += find.size();
    } else {
      out += source[i++];
    }
  }
  return out;
}

}  // namespace orv
