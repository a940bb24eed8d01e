// TStrings: an ordered list of text lines (a query's SQL, a client script).
#pragma once

#include <string>
#include <vector>

namespace orv {

class TStrings {
 public:
  TStrings() = default;
  TStrings(std::initializer_list<std::string> lines) : FLines(lines) {}

  void Clear() { FLines.clear(); }
  void Add(std::string line) { FLines.push_back(std::move(line)); }
  int Count() const { return static_cast<int>(FLines.size()); }
  const std::string& operator[](int index) const { return FLines.at(static_cast<std::size_t>(index)); }
  const std::vector<std::string>& Lines() const { return FLines; }

  // The lines, each followed by a line break.
  std::string Text() const {
    std::string text;
    for (const auto& line : FLines) text.append(line).append("\r\n");
    return text;
  }

  bool operator==(const TStrings&) const = default;

 private:
  std::vector<std::string> FLines;
};

}  // namespace orv
