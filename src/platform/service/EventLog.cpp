#include "platform/service/EventLog.h"

#include <syslog.h>

#include <cstdio>
#include <mutex>
#include <string>

namespace orv {
namespace {

// Serialises the echo on stderr, so lines of two threads do not interleave.
std::mutex g_stderrLock;

void Write(int priority, std::string_view message) {
  static std::once_flag opened;
  std::call_once(opened, [] { openlog("OrvaneMikrotikLogger", LOG_PID, LOG_DAEMON); });
  const std::string text(message);
  syslog(priority, "%s", text.c_str());
  std::lock_guard lock(g_stderrLock);
  std::fprintf(stderr, "%s\n", text.c_str());
}

}  // namespace

void EventLogError(std::string_view message) { Write(LOG_ERR, message); }
void EventLogInfo(std::string_view message) { Write(LOG_INFO, message); }

}  // namespace orv
