// The service program with a web server-module class registered, as the report
// application will register its own: the process tests watch the host start and stop
// the HTTP server around the service's handlers.
#include "framework/server/WebService.h"
#include "platform/rtti/Published.h"
#include "platform/service/Service.h"
#include "platform/text/Text.h"
#include "service/ServiceModule.h"

namespace orv {

class TProcessTestServerModule : public TOrvWebServerModule {
  ORV_CLASS(TProcessTestServerModule)
  explicit TProcessTestServerModule(TComponent* owner) : TOrvWebServerModule(owner) {}
  // The port the service's start handler read from "config.ini".
  void BindApplication() override {
    BindApplicationClasses(*this);
    Bindings.Add("127.0.0.1");
    Port = static_cast<std::uint16_t>(StrToInt(ServiceConfig()->WWWPort));
  }
};

ORV_PUBLISHED(TProcessTestServerModule, TOrvWebServerModule) {}

}  // namespace orv

int main(int argc, char** argv) {
  orv::SetServerModuleClass(&orv::TOrvWebServerModule::CreateForService<orv::TProcessTestServerModule>);
  orv::TServiceApplication application;
  return application.Run(argc, argv, [] {
    auto module = orv::TOrvaneMikrotikLogger::Create(nullptr);
    orv::OrvaneMikrotikLogger = module.get();
    return module;
  });
}
