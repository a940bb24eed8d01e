// The DHCP export file: its name and its two line formats, shared by the periodic export
// and by the report application's export buttons.
#pragma once

#include <optional>
#include <string>
#include <vector>

#include "platform/text/DateTime.h"

namespace orv {

// folder + "/" + year_month_day (no leading zeros) + suffix; the folder is used unchanged.
std::string DhcpExportFileName(const std::string& folder, TDateTime day, const std::string& suffix);

// The line (without its CR LF) of one dhcplogs row; none for a kind other than
// "assigned" or "deassigned" (compared exactly).
std::optional<std::string> DhcpExportLine(const std::string& kind, const std::string& ip, TDateTime time,
                                          const std::string& mac);

// Appends the lines, each ended by CR LF, creating the file when missing; raises
// EInOutError naming the file when it cannot be opened or written.
void AppendDhcpExportLines(const std::string& fileName, const std::vector<std::string>& lines);

}  // namespace orv
