// Percent-encoding of request parameters. The browser encodes every value it sends with
// encodeURIComponent; the server decodes here. Both sides follow this one definition.
#pragma once

#include <string>
#include <string_view>

namespace orv {

// The browser function that encodes a value the same way as PercentEncode.
inline constexpr std::string_view kClientEncodeFunction = "encodeURIComponent";

// encodeURIComponent's rule: A-Z a-z 0-9 and - _ . ! ~ * ' ( ) stay, every other byte is %XX.
std::string PercentEncode(std::string_view text);

// %XX becomes its byte and "+" a blank (form encoding); a "%" not followed by two hex digits
// stays as it is.
std::string PercentDecode(std::string_view text);

}  // namespace orv
