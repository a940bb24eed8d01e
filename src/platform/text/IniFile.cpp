#include "platform/text/IniFile.h"

#include <fstream>

#include "platform/text/Text.h"

namespace orv {
namespace {

std::string Slot(std::string_view section, std::string_view key) {
  return UpperCase(section) + "\n" + UpperCase(key);
}

// Surrounding blanks go; a value wholly in matching quotes loses them, as the platform's
// reader does.
std::string CleanValue(std::string_view raw) {
  std::string v = Trim(raw);
  if (v.size() >= 2 && (v.front() == '"' || v.front() == '\'') && v.back() == v.front()) v = v.substr(1, v.size() - 2);
  return v;
}

}  // namespace

TIniFile::TIniFile(const std::string& fileName) : FFileName(fileName) {
  std::ifstream in(fileName, std::ios::binary);
  if (!in) return;
  std::string line, section;
  bool first = true;
  while (std::getline(in, line)) {
    if (first && line.rfind("\xEF\xBB\xBF", 0) == 0) line.erase(0, 3);  // UTF-8 byte-order mark
    first = false;
    const std::string t = Trim(line);
    if (t.empty() || t[0] == ';' || t[0] == '#') continue;
    if (t.front() == '[') {
      const std::size_t close = t.find(']');
      section = Trim(t.substr(1, close == std::string::npos ? std::string::npos : close - 1));
      continue;
    }
    const std::size_t eq = t.find('=');
    if (eq == std::string::npos) continue;
    const std::string slot = Slot(section, Trim(t.substr(0, eq)));
    FValues.try_emplace(slot, CleanValue(std::string_view(t).substr(eq + 1)));  // the first occurrence wins
  }
}

std::string TIniFile::ReadString(std::string_view section, std::string_view key, const std::string& defaultValue) const {
  const auto it = FValues.find(Slot(section, key));
  return it == FValues.end() ? defaultValue : it->second;
}

}  // namespace orv
