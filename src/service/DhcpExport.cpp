#include "service/DhcpExport.h"

#include <cerrno>
#include <cstdio>
#include <cstring>

#include "platform/runtime/Exception.h"

namespace orv {

std::string DhcpExportFileName(const std::string& folder, TDateTime day, const std::string& suffix) {
  const DateParts p = DecodeDateTime(day);
  return folder + "/" + std::to_string(p.Year) + "_" + std::to_string(p.Month) + "_" + std::to_string(p.Day) + suffix;
}

std::optional<std::string> DhcpExportLine(const std::string& kind, const std::string& ip, TDateTime time,
                                          const std::string& mac) {
  static const std::string kSep = " \t\t ";
  static const std::string kNone = "-------------------";
  if (kind == "assigned") return ip + kSep + DateTimeToStr(time) + kSep + kNone + kSep + mac;
  if (kind == "deassigned") return ip + kSep + kNone + kSep + DateTimeToStr(time) + kSep + mac;
  return std::nullopt;
}

void AppendDhcpExportLines(const std::string& fileName, const std::vector<std::string>& lines) {
  std::FILE* f = std::fopen(fileName.c_str(), "ab");
  if (!f) throw EInOutError("Cannot open file \"" + fileName + "\". " + std::strerror(errno));
  bool ok = true;
  for (const auto& line : lines) {
    ok = ok && std::fwrite(line.data(), 1, line.size(), f) == line.size() && std::fwrite("\r\n", 1, 2, f) == 2;
  }
  const int writeErrno = errno;
  ok = (std::fclose(f) == 0) && ok;
  if (!ok) throw EInOutError("Cannot write file \"" + fileName + "\". " + std::strerror(writeErrno));
}

}  // namespace orv
