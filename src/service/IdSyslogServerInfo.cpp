// The published properties and events of the syslog receiver, as form resources set them.
#include "platform/rtti/Published.h"
#include "service/SyslogServer.h"

namespace orv {

ORV_PUBLISHED(TIdSyslogServer, TComponent) {
  c.Prop<&TIdSyslogServer::DefaultPort>("DefaultPort").Default = Value(514);
  c.Prop<&TIdSyslogServer::ThreadedEvent>("ThreadedEvent").Default = Value(true);
  c.Prop<&TIdSyslogServer::Active, &TIdSyslogServer::SetActive>("Active").Default = Value(false);
  c.Prop<&TIdSyslogServer::OnSyslog>("OnSyslog");
  c.Prop<&TIdSyslogServer::OnStatus>("OnStatus");
}

}  // namespace orv
