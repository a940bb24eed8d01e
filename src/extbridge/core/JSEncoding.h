// Stateless routines that write server-side values into generated JavaScript source.
// Positions are 1-based character positions; 0 means "not found".
#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace orv {

// The bridge's in-band marker characters (see the response buffer for their fates).
inline constexpr char kRawBackslash = '\x01';   // reaches JavaScript as one raw "\"
inline constexpr char kParamRef = '\x02';       // after "%": a handler-argument reference
inline constexpr char kDeclStart = '\x03';      // declaration start; regular-expression value
inline constexpr char kNameBracket = '\x04';    // brackets the number in a proxy name
inline constexpr char kCommandSep = '\x05';     // separates a proxy's pending commands

// Escapes for the inside of a double-quoted JavaScript string. Unless `raw`, "\" "<" ">" are
// escaped too. "/*" and "*/" never survive, so stripping comments from a reply cannot cut a
// string apart.
std::string EscapeJS(std::string_view text, bool raw);

// The JavaScript literal or expression for a text value: a string literal, a regular
// expression (value starting with U+0003) or a string spliced around a "%<digit>" reference
// (marked by U+0002 after the "%").
std::string ToJSLiteral(std::string_view value);

// Up to 15 significant digits, "." as decimal separator, "E" exponent when it is shorter.
std::string FloatToJS(long double value);

// From the first upper-case letter of a declared enumeration name on, lower-cased
// ("lyHbox" gives "hbox"); "perc" becomes "%".
std::string EnumValueToJS(std::string_view declaredName);

int FindFirstDelimiter(std::string_view delimiters, std::string_view text, int start);
int LastPos(std::string_view sub, std::string_view text, int offset);
int FirstMatchIndex(std::string_view text, const std::vector<std::string>& candidates);

// Removes the marker characters U+0001 to U+0005 from a value that came from outside, so
// markers only ever come from server code.
std::string StripMarkers(std::string_view untrusted);

}  // namespace orv
