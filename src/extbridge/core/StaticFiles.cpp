#include "extbridge/core/StaticFiles.h"

#include <sys/stat.h>

#include <cstdlib>
#include <filesystem>

#include "platform/text/Text.h"
#include "platform/web/HttpDate.h"

namespace orv {
namespace {

namespace fs = std::filesystem;

// The canonical form of an existing path; empty when it does not exist.
std::string Canonical(const std::string& path) {
  std::error_code ec;
  fs::path p = fs::canonical(path, ec);
  return ec ? std::string() : p.string();
}

bool Within(const std::string& path, const std::string& folder) {
  if (folder.empty()) return false;
  if (path == folder) return true;
  std::string prefix = folder.back() == '/' ? folder : folder + "/";
  return path.compare(0, prefix.size(), prefix) == 0;
}

// Splits a URL path into its segments, resolving "." and ".."; false when ".." would leave
// the top or a character is refused.
bool NormalSegments(std::string_view path, std::vector<std::string>& out) {
  std::string seg;
  auto flush = [&]() -> bool {
    if (seg.empty() || seg == ".") {
    } else if (seg == "..") {
      if (out.empty()) return false;
      out.pop_back();
    } else {
      out.push_back(seg);
    }
    seg.clear();
    return true;
  };
  for (char c : path) {
    auto u = static_cast<unsigned char>(c);
    if (u < 0x20 || u == 0x7F || c == '\\') return false;
    if (c == '/') {
      if (!flush()) return false;
    } else {
      seg += c;
    }
  }
  return flush();
}

}  // namespace

std::string ResolveStaticFile(const TStaticFileRules& rules, const std::string& document) {
  std::string folder = rules.WebRoot;
  std::string_view rest = document;
  for (const auto& [prefix, target] : rules.Aliases) {
    if (!prefix.empty() && document.compare(0, prefix.size(), prefix) == 0) {
      folder = target;
      rest = std::string_view(document).substr(prefix.size());
      break;
    }
  }
  std::vector<std::string> segments;
  if (folder.empty() || !NormalSegments(rest, segments) || segments.empty()) return {};
  std::string root = Canonical(folder);
  if (root.empty()) return {};
  std::string joined = root;
  for (const auto& s : segments) joined += "/" + s;
  std::string file = Canonical(joined);
  if (file.empty() || !Within(file, root)) return {};
  std::error_code ec;
  if (!fs::is_regular_file(file, ec)) return {};
  for (const auto& protectedPath : rules.ProtectedPaths) {
    if (protectedPath.empty()) continue;
    std::string p = Canonical(protectedPath);
    if (!p.empty() && Within(file, p)) return {};
    // The service's own file names are refused wherever they are.
    if (protectedPath.find('/') == std::string::npos &&
        SameText(fs::path(file).filename().string(), protectedPath))
      return {};
  }
  return file;
}

bool FileModifiedSince(const std::string& file, const TExtRequest& request) {
  std::string header = TExtRequest::Find(request.RawHeaders, "if-Modified-Since");
  if (header.empty()) return true;
  auto since = ParseHttpDate(Trim(header));
  if (!since) return true;
  struct stat st {};
  if (::stat(file.c_str(), &st) != 0) return true;
  return st.st_mtime != *since;
}

}  // namespace orv
