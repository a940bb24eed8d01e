// UTF-8 text helpers shared by every layer. Strings are UTF-8 std::string; where the
// system counts characters it counts code points, through these helpers only.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>

namespace orv {

// Number of code points in a UTF-8 text (a stray continuation byte counts as one).
std::size_t Utf8Length(std::string_view text);

// Byte offset of the code point with the 0-based index `chars` (text.size() when past the end).
std::size_t Utf8Offset(std::string_view text, std::size_t chars);

// `text` less its first `count` characters; empty when it has fewer.
std::string Utf8DeleteFirst(std::string_view text, std::size_t count);

// Replaces every ill-formed UTF-8 sequence by U+FFFD, so that a strict utf8mb4 column takes it.
std::string SanitizeUtf8(std::string_view text);

// Removes characters with codes up to 32 (blanks and control characters) at both ends.
std::string Trim(std::string_view text);

std::string UpperCase(std::string_view text);   // ASCII letters only
std::string LowerCase(std::string_view text);   // ASCII letters only
bool SameText(std::string_view a, std::string_view b);  // ASCII case-insensitive equality

// Decimal (or "$"-prefixed hexadecimal) 32-bit integer; raises EConvertError
// "'<text>' is not a valid integer value" on anything else.
int StrToInt(std::string_view text);

}  // namespace orv
