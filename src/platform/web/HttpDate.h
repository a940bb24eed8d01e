// HTTP dates (RFC 9110 section 5.6.7): the three forms a client may send, and the one we write.
#pragma once

#include <ctime>
#include <optional>
#include <string>
#include <string_view>

namespace orv {

// Seconds since the epoch (UTC) of "Sun, 06 Nov 1994 08:49:37 GMT", "Sunday, 06-Nov-94
// 08:49:37 GMT" or "Sun Nov  6 08:49:37 1994"; nothing for any other text.
std::optional<std::time_t> ParseHttpDate(std::string_view text);

// The preferred form, "Sun, 06 Nov 1994 08:49:37 GMT".
std::string FormatHttpDate(std::time_t utcSeconds);

}  // namespace orv
