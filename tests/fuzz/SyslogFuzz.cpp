// Feeds arbitrary datagrams to the syslog parser. Besides crashes and sanitizer reports it
// checks what every parse must give: a PRI in range, a tag of at most 32 characters, and
// parts that are pieces of the datagram, the content its unchanged tail.
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string_view>

#include "service/SyslogMessage.h"

namespace {

void Check(bool ok, const char* what) {
  if (ok) return;
  std::fprintf(stderr, "syslog_fuzz: %s\n", what);
  std::abort();
}

bool IsPiece(std::string_view whole, std::string_view part) {
  return part.empty() || whole.find(part) != std::string_view::npos;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string_view datagram(reinterpret_cast<const char*>(data), size);
  const orv::TIdSysLogMessage m = orv::TIdSysLogMessage::Parse(datagram);
  const std::string_view content = m.Msg.Content;

  Check(m.Pri >= -1 && m.Pri <= 191, "PRI out of range");
  Check(m.Msg.Process.size() <= 32, "tag longer than 32 characters");
  Check(content.size() <= size && datagram.substr(size - content.size()) == content, "content is not the datagram's tail");
  Check(m.TimeStamp.empty() || m.TimeStamp.size() == 14 || m.TimeStamp.size() == 15, "timestamp of the wrong length");
  Check(IsPiece(datagram, m.TimeStamp) && IsPiece(datagram, m.Hostname) && IsPiece(datagram, m.Msg.Process) &&
            IsPiece(datagram, m.Msg.PID),
        "a part that is not in the datagram");
  Check(m.Hostname.empty() || !m.TimeStamp.empty(), "a host without a timestamp");
  return 0;
}
