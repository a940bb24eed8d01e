#include "extbridge/core/JSEncoding.h"

#include <algorithm>
#include <charconv>
#include <cmath>

#include "platform/text/Text.h"
#include "platform/text/TextReplace.h"

namespace orv {
namespace {

std::string Replace(std::string_view s, std::string_view find, std::string_view with) {
  return ReplaceAllText(s, find, with, false);
}

// "/*" and "*/" with their slash written "\x2F", which means "/" in strings and regular
// expressions alike.
std::string GuardComments(std::string_view s) {
  return Replace(Replace(s, "/*", "\\x2F*"), "*/", "*\\x2F");
}

// The escaping steps; `guardComments` keeps "/*" and "*/" out of string literals.
std::string Escape(std::string_view text, bool raw, bool guardComments) {
  std::string s(text);
  if (!raw) {
    s = Replace(s, "\\", "\\\\");
    s = Replace(s, "<", "\\x3C");
    s = Replace(s, ">", "\\x3E");
  }
  s = Replace(s, "\"", "\\\"");
  if (guardComments) s = GuardComments(s);
  s = Replace(s, std::string_view(&kRawBackslash, 1), "\\");
  s = Replace(s, "\r\n", "\\n");
  s = Replace(s, "\r", "\\n");
  s = Replace(s, "\n", "\\n");
  return s;
}

// The 16 characters that end a spliced "%<digit>" reference.
constexpr std::string_view kSpliceDelimiters = " \"'[]{}><=!*-+/,";

bool IsDigit(char c) { return c >= '0' && c <= '9'; }

}  // namespace

std::string EscapeJS(std::string_view text, bool raw) { return Escape(text, raw, true); }

std::string ToJSLiteral(std::string_view value) {
  if (!value.empty() && value.front() == kDeclStart) {
    // A regular expression: its body is guarded, a literal given whole is taken as it is.
    std::string s = Escape(value.substr(1), false, false);
    if (!s.empty() && s.front() == '/') return s;
    return "/" + GuardComments(s) + "/";
  }
  std::string s = EscapeJS(value, false);
  std::size_t i = s.find('%');  // 0-based
  bool marked = false;
  if (i != std::string::npos && i + 1 < s.size() && s[i + 1] == kParamRef) {
    s.erase(i + 1, 1);
    marked = true;
  }
  if (marked && s.find(';') == std::string::npos && s.size() >= 2 && i + 1 < s.size() &&
      IsDigit(s[i + 1])) {
    std::size_t d = s.find_first_of(kSpliceDelimiters, i + 2);
    if (d != std::string::npos) {
      s.insert(d, "+\"");
      s += '"';
    }
    if (i == 0) return s;
    s.insert(i, "\"+");
    return "\"" + s;
  }
  return "\"" + s + "\"";
}

std::string FloatToJS(long double value) {
  double v = static_cast<double>(value);
  if (std::isnan(v)) return "NaN";
  if (std::isinf(v)) return v < 0 ? "-Infinity" : "Infinity";
  char buf[64];
  auto res = std::to_chars(buf, buf + sizeof buf, v, std::chars_format::general, 15);
  std::string s(buf, res.ptr);
  // "1e+20" becomes "1E20", "1.5e-07" becomes "1.5E-7".
  std::size_t e = s.find('e');
  if (e == std::string::npos) return s;
  std::string mantissa = s.substr(0, e);
  std::string exponent = s.substr(e + 1);
  bool negative = !exponent.empty() && exponent.front() == '-';
  if (!exponent.empty() && (exponent.front() == '-' || exponent.front() == '+'))
    exponent.erase(0, 1);
  exponent.erase(0, std::min(exponent.find_first_not_of('0'), exponent.size() - 1));
  return mantissa + "E" + (negative ? "-" : "") + exponent;
}

std::string EnumValueToJS(std::string_view declaredName) {
  std::size_t i = 0;
  while (i < declaredName.size() && !(declaredName[i] >= 'A' && declaredName[i] <= 'Z')) ++i;
  if (i == declaredName.size()) return {};
  std::string s = LowerCase(declaredName.substr(i, 100));
  return s == "perc" ? "%" : s;
}

int FindFirstDelimiter(std::string_view delimiters, std::string_view text, int start) {
  if (start < 1) start = 1;
  std::size_t from = Utf8Offset(text, static_cast<std::size_t>(start - 1));
  std::size_t chars = static_cast<std::size_t>(start - 1);
  for (std::size_t i = from; i < text.size(); ++chars) {
    std::size_t next = Utf8Offset(text.substr(i), 1) + i;
    if (delimiters.find(text.substr(i, next - i)) != std::string_view::npos)
      return static_cast<int>(chars + 1);
    i = next;
  }
  return 0;
}

int LastPos(std::string_view sub, std::string_view text, int offset) {
  if (sub.empty()) return 0;
  if (offset < 1) offset = 1;
  std::size_t from = Utf8Offset(text, static_cast<std::size_t>(offset - 1));
  std::size_t found = std::string_view::npos;
  for (std::size_t p = text.find(sub, from); p != std::string_view::npos;
       p = text.find(sub, p + 1))
    found = p;
  if (found == std::string_view::npos) return 0;
  return static_cast<int>(Utf8Length(text.substr(0, found)) + 1);
}

int FirstMatchIndex(std::string_view text, const std::vector<std::string>& candidates) {
  for (std::size_t i = 0; i < candidates.size(); ++i)
    if (text.find(candidates[i]) != std::string_view::npos) return static_cast<int>(i);
  return -1;
}

std::string StripMarkers(std::string_view untrusted) {
  std::string out;
  out.reserve(untrusted.size());
  for (char c : untrusted)
    if (c < '\x01' || c > '\x05') out += c;
  return out;
}

}  // namespace orv
