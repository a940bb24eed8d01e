// "debuglog.txt" beside the executable: one line per failure the service catches, written
// whole under a lock so lines of different threads never mix.
#pragma once

#include <string>
#include <string_view>

#include "platform/text/DateTime.h"

namespace orv {

// "<date-time text> : <message>" and CR LF.
std::string DebugLogLine(TDateTime when, std::string_view message);

// Appends one line; raises EInOutError when the file cannot be opened or written.
void WriteDebugLog(std::string_view message);

// WriteDebugLog for callers that must go on whatever happens: a failed write is reported
// to the event log with the message it was to carry.
void WriteDebugLogOrReport(std::string_view message);

}  // namespace orv
