#include "platform/runtime/Paths.h"

#include <unistd.h>

#include <mutex>
#include <vector>

namespace orv {
namespace {

// Guards the test override of the executable folder.
std::mutex g_folderLock;
std::string g_folderOverride;

}  // namespace

std::string ProgramFileName() {
  // No fixed buffer: a program path of any length resolves whole.
  std::vector<char> buf(256);
  for (;;) {
    const ssize_t n = readlink("/proc/self/exe", buf.data(), buf.size());
    if (n < 0) return {};
    if (static_cast<std::size_t>(n) < buf.size()) return std::string(buf.data(), static_cast<std::size_t>(n));
    buf.resize(buf.size() * 2);
  }
}

std::string ExeFolder() {
  {
    std::lock_guard lock(g_folderLock);
    if (!g_folderOverride.empty()) return g_folderOverride;
  }
  return ExtractFilePath(ProgramFileName());
}

void SetExeFolderForTesting(const std::string& folder) {
  std::lock_guard lock(g_folderLock);
  g_folderOverride = folder.empty() || folder.back() == '/' ? folder : folder + "/";
}

std::string ExtractFilePath(const std::string& path) {
  const std::size_t slash = path.rfind('/');
  return slash == std::string::npos ? std::string() : path.substr(0, slash + 1);
}

std::string ExtractFileName(const std::string& path) {
  const std::size_t slash = path.rfind('/');
  return slash == std::string::npos ? path : path.substr(slash + 1);
}

}  // namespace orv
