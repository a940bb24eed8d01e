// Initialisation files ("config.ini"): "[Section]" headers and "Key=Value" lines.
// Section and key names compare case-insensitively; a missing file, section or key gives
// the default, a key present with nothing after "=" gives the empty text.
#pragma once

#include <map>
#include <string>
#include <string_view>

namespace orv {

class TIniFile {
 public:
  // Reads the whole file once; a missing or unreadable file reads as empty.
  explicit TIniFile(const std::string& fileName);

  std::string ReadString(std::string_view section, std::string_view key, const std::string& defaultValue) const;
  const std::string& FileName() const { return FFileName; }

 private:
  std::string FFileName;
  std::map<std::string, std::string> FValues;  // "SECTION\nKEY" in capitals -> value
};

}  // namespace orv
