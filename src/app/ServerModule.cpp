#include "app/ServerModule.h"

#include "framework/server/WebService.h"
#include "platform/rtti/Published.h"
#include "platform/text/Text.h"
#include "service/ServiceModule.h"

namespace orv {

void RegisterAppResources();  // generated from the application's form resources

ORV_PUBLISHED(TOrvServerModule, TOrvWebServerModule) {
  c.Method<&TOrvServerModule::OrvWebServerModuleCreate>("OrvWebServerModuleCreate");
}

TOrvServerModule::TOrvServerModule(TComponent* owner) : TOrvWebServerModule(owner) {}

void TOrvServerModule::BindApplication() { BindApplicationClasses(*this); }

void TOrvServerModule::OrvWebServerModuleCreate(TObject*) {
  const std::string text = ServiceConfig()->WWWPort;
  const int port = StrToInt(text);
  // A port number wraps nowhere: one outside 0..65535 is as wrong as one that is no number.
  if (port < 0 || port > 65535) throw EConvertError("'" + text + "' is not a valid port number");
  OrvServerModule()->Port = static_cast<std::uint16_t>(port);
}

TOrvServerModule* OrvServerModule() { return dynamic_cast<TOrvServerModule*>(RegisteredServerModule()); }

void RegisterServerModuleUnit() {
  RegisterAppResources();
  SetServerModuleClass(&TOrvWebServerModule::CreateForService<TOrvServerModule>);
}

}  // namespace orv
