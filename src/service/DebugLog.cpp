#include "service/DebugLog.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <mutex>

#include "platform/runtime/Exception.h"
#include "platform/runtime/Paths.h"
#include "platform/service/EventLog.h"

namespace orv {
namespace {

// Serialises the writers of "debuglog.txt": service, listener, writer and main threads.
std::mutex g_debugLogLock;

}  // namespace

std::string DebugLogLine(TDateTime when, std::string_view message) {
  std::string line = DateTimeToStr(when);
  line += " : ";
  line += message;
  line += "\r\n";
  return line;
}

void WriteDebugLog(std::string_view message) {
  const std::string path = ExeFolder() + "debuglog.txt";
  std::lock_guard lock(g_debugLogLock);
  const std::string line = DebugLogLine(Now(), message);
  const int fd = ::open(path.c_str(), O_WRONLY | O_APPEND | O_CREAT | O_CLOEXEC, 0644);
  if (fd < 0) throw EInOutError("Cannot open file \"" + path + "\". " + std::strerror(errno));
  const ssize_t written = ::write(fd, line.data(), line.size());
  const int writeErrno = errno;
  ::close(fd);
  if (written != static_cast<ssize_t>(line.size()))
    throw EInOutError("Cannot write file \"" + path + "\". " + std::strerror(written < 0 ? writeErrno : ENOSPC));
}

void WriteDebugLogOrReport(std::string_view message) {
  try {
    WriteDebugLog(message);
  } catch (const std::exception& e) {
    EventLogError(std::string(e.what()) + " The line was: " + std::string(message));
  }
}

}  // namespace orv
