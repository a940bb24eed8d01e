// Small text and path routines shared by the framework and its controls. Case-insensitive
// comparisons fold only ASCII letters; none of these raises or keeps state.
#pragma once

#include <string>
#include <string_view>

#include "platform/text/TextReplace.h"

namespace orv {

std::string AppendCharIfMissing(std::string_view text, char ch);
std::string ExcludeTrailingChar(std::string_view text, char ch);
std::string ExcludeLeadingText(std::string_view text, std::string_view prefix, bool ignoreCase);
std::string ExcludeLeadingChar(std::string_view text, char ch);
// Drops a leading `ch`, then a trailing one, each on its own.
std::string StripEnclosingChar(std::string_view text, char ch);
std::string UnquoteText(std::string_view text);
bool IsQuotedText(std::string_view text);
const char* BoolToJS(bool value);
bool IsDigitChar(char ch);
bool IsAllDigits(std::string_view text);
bool IsLetterChar(char ch);
bool IsAllLetters(std::string_view text);

// For a script path naming a library (".dll", any case): "/" + its file name in lower case
// + "/"; otherwise "/". Without keepTrailingSlash the last character goes.
std::string LibraryUrlName(std::string_view path, bool keepTrailingSlash);
// For a library path: its folder with "/" separators, case kept; otherwise the path
// itself; an empty result becomes "/". Without keepTrailingSlash the last character goes.
std::string LibraryUrlFolder(std::string_view path, bool keepTrailingSlash);

// `path` resolved against the folder `base` ("/" separators): empty gives the base folder,
// "./" and leading "../" are resolved against it, an absolute path stands as it is,
// anything else is appended. The trailing "/" is added or removed as asked.
std::string CombinePath(std::string_view base, std::string_view path, bool trailingDelimiter);

}  // namespace orv

namespace orv {

// The text with "&", "<", ">", '"' and "'" written as HTML character references.
std::string HtmlEscape(std::string_view text);

}  // namespace orv
