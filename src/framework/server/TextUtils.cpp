#include "framework/server/TextUtils.h"

#include "platform/text/Text.h"

namespace orv {

std::string AppendCharIfMissing(std::string_view text, char ch) {
  std::string out(text);
  if (out.empty() || out.back() != ch) out += ch;
  return out;
}

std::string ExcludeTrailingChar(std::string_view text, char ch) {
  if (!text.empty() && text.back() == ch) text.remove_suffix(1);
  return std::string(text);
}

std::string ExcludeLeadingText(std::string_view text, std::string_view prefix, bool ignoreCase) {
  if (prefix.empty() || text.size() < prefix.size()) return std::string(text);
  std::string_view head = text.substr(0, prefix.size());
  bool match = ignoreCase ? SameText(head, prefix) : head == prefix;
  return std::string(match ? text.substr(prefix.size()) : text);
}

std::string ExcludeLeadingChar(std::string_view text, char ch) {
  if (!text.empty() && text.front() == ch) text.remove_prefix(1);
  return std::string(text);
}

std::string StripEnclosingChar(std::string_view text, char ch) {
  return ExcludeTrailingChar(ExcludeLeadingChar(text, ch), ch);
}

std::string UnquoteText(std::string_view text) { return StripEnclosingChar(text, '"'); }

bool IsQuotedText(std::string_view text) {
  return text.size() > 1 && text.front() == '"' && text.back() == '"';
}

const char* BoolToJS(bool value) { return value ? "true" : "false"; }

bool IsDigitChar(char ch) { return ch >= '0' && ch <= '9'; }

bool IsAllDigits(std::string_view text) {
  if (text.empty()) return false;
  for (char c : text)
    if (!IsDigitChar(c)) return false;
  return true;
}

bool IsLetterChar(char ch) { return (ch >= 'a' && ch <= 'z') || (ch >= 'A' && ch <= 'Z'); }

bool IsAllLetters(std::string_view text) {
  if (text.empty()) return false;
  for (char c : text)
    if (!IsLetterChar(c)) return false;
  return true;
}

namespace {

constexpr std::string_view kLibraryExt = ".dll";

// The path up to and including ".dll" with "\" turned into "/", or npos when none.
std::size_t LibraryEnd(std::string_view path) {
  std::size_t at = LowerCase(path).find(kLibraryExt);
  return at == std::string::npos ? at : at + kLibraryExt.size();
}

std::string Slashed(std::string_view text) {
  std::string out(text);
  for (char& c : out)
    if (c == '\\') c = '/';
  return out;
}

std::string DropLast(std::string text, bool keep) {
  if (!keep && !text.empty()) text.pop_back();
  return text;
}

}  // namespace

std::string LibraryUrlName(std::string_view path, bool keepTrailingSlash) {
  std::size_t end = LibraryEnd(path);
  if (end == std::string::npos) return DropLast("/", keepTrailingSlash);
  std::string lib = Slashed(path.substr(0, end));
  std::string name = LowerCase(lib.substr(lib.rfind('/') + 1));  // npos + 1 == 0
  return DropLast("/" + name + "/", keepTrailingSlash);
}

std::string LibraryUrlFolder(std::string_view path, bool keepTrailingSlash) {
  std::string result(path);
  std::size_t end = LibraryEnd(path);
  if (end != std::string::npos) {
    std::string lib = Slashed(path.substr(0, end));
    std::size_t slash = lib.rfind('/');
    result = slash == std::string::npos ? "" : lib.substr(0, slash + 1);
  }
  if (result.empty()) result = "/";
  return DropLast(result, keepTrailingSlash);
}

std::string CombinePath(std::string_view base, std::string_view path, bool trailingDelimiter) {
  std::string folder = AppendCharIfMissing(base, '/');
  std::string result;
  if (path.empty()) {
    result = folder;
  } else if (path.substr(0, 2) == "./") {
    result = folder + std::string(path.substr(2));
  } else if (path.substr(0, 3) == "../") {
    while (path.substr(0, 3) == "../") {
      // Up one folder: drop the last name of the folder (it ends with "/").
      if (folder.size() > 1) {
        std::size_t slash = folder.rfind('/', folder.size() - 2);
        folder = slash == std::string::npos ? "" : folder.substr(0, slash + 1);
      }
      path.remove_prefix(3);
    }
    result = folder + std::string(path);
  } else if (path.front() == '/') {
    result = std::string(path);
  } else {
    result = folder + std::string(path);
  }
  return trailingDelimiter ? AppendCharIfMissing(result, '/') : ExcludeTrailingChar(result, '/');
}

}  // namespace orv

namespace orv {

std::string HtmlEscape(std::string_view text) {
  std::string out;
  out.reserve(text.size());
  for (char c : text) {
    switch (c) {
      case '&': out += "&amp;"; break;
      case '<': out += "&lt;"; break;
      case '>': out += "&gt;"; break;
      case '"': out += "&quot;"; break;
      case '\'': out += "&#39;"; break;
      default: out += c;
    }
  }
  return out;
}

}  // namespace orv
