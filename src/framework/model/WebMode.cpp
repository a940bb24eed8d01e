#include "framework/model/WebMode.h"

#include <atomic>
#include <map>
#include <mutex>

#include "platform/text/Text.h"

namespace orv {
namespace {

// Written during start-up, before request threads exist, and read by every constructor
// of a dual-mode class; atomics so that a late write is still race-free.
std::atomic<bool> g_startup{true};
std::atomic<std::thread::id> g_desktopThread{};

// Guards the class-name map (keys in upper case, so lookups ignore case).
std::mutex g_classNameMapLock;
std::map<std::string, std::string> g_classNameMap;

}  // namespace

bool IsWebModeThread() {
  if (g_startup.load()) return false;
  const std::thread::id desktop = g_desktopThread.load();
  return desktop == std::thread::id() || desktop != std::this_thread::get_id();
}

void ClearStartupFlag() { g_startup.store(false); }

void RecordDesktopThread(std::thread::id thread) {
  std::thread::id none{};
  g_desktopThread.compare_exchange_strong(none, thread);
}

void ResetWebModeForTesting() {
  g_startup.store(true);
  g_desktopThread.store(std::thread::id());
}

bool MapClassName(std::string_view name, std::string& mapped) {
  std::lock_guard lock(g_classNameMapLock);
  const auto it = g_classNameMap.find(UpperCase(name));
  if (it != g_classNameMap.end() && !it->second.empty()) {
    mapped = it->second;
    return true;
  }
  mapped = std::string(name);
  return false;
}

}  // namespace orv
