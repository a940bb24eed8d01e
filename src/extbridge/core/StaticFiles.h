// Static files below the web root: path resolution with its refusals, the reply's content
// type, and the if-Modified-Since test.
#pragma once

#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "extbridge/core/HttpExchange.h"

namespace orv {

struct TStaticFileRules {
  std::string WebRoot;  // the server's own folder of web files
  // URL prefix (such as "/ext-6.2.0/orv-1.0/") and the folder it maps to, first match wins.
  std::vector<std::pair<std::string, std::string>> Aliases;
  // Files and folders never served, whatever the path: the service's own files.
  std::vector<std::string> ProtectedPaths;
};

// Content type of a file name by its extension (case-insensitive); "text/html" otherwise.
std::string MimeTypeOf(std::string_view fileName);

// The regular file that `document` names below the web root or an alias folder, after
// normalising; empty when there is none or the path is refused (relative segments that
// leave the folder, control characters, backslashes, a symlink that leads outside, a
// protected file).
std::string ResolveStaticFile(const TStaticFileRules& rules, const std::string& document);

// True unless the request's if-Modified-Since date equals the file's modification time to
// the second (both in UTC).
bool FileModifiedSince(const std::string& file, const TExtRequest& request);

}  // namespace orv
