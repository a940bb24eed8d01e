// The service's event log: syslog(3) (the journal under systemd), echoed to stderr so a
// foreground run shows it too.
#pragma once

#include <string_view>

namespace orv {

void EventLogError(std::string_view message);
void EventLogInfo(std::string_view message);

}  // namespace orv
