// An RFC 3164 syslog message as the routers send it, parsed leniently: every part but
// the content is optional, and no input, however malformed, makes the parser fail.
#pragma once

#include <string>
#include <string_view>

namespace orv {

struct TIdSysLogMsgPart {
  std::string Process;  // the tag ("proxy"), without "[pid]" and ":"
  std::string PID;      // the text inside "[...]" after the tag, when present
  std::string Content;  // everything after the tag and its separator
};

class TIdSysLogMessage {
 public:
  int Pri = -1;              // the "<PRI>" value, -1 when absent or invalid
  std::string TimeStamp;     // "Mmm dd hh:mm:ss" when present
  std::string Hostname;      // the host word after the timestamp, when present
  TIdSysLogMsgPart Msg;

  // Parses one datagram's text.
  static TIdSysLogMessage Parse(std::string_view datagram);
};

}  // namespace orv
