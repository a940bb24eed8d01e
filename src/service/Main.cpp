// The program entry: the application's units register their classes with the framework,
// then the service application runs the one service module.
#include "app/ServerModule.h"
#include "platform/service/Service.h"
#include "service/ServiceModule.h"

int main(int argc, char** argv) {
  orv::RegisterServerModuleUnit();
  orv::TServiceApplication application;
  return application.Run(argc, argv, [] {
    auto module = orv::TOrvaneMikrotikLogger::Create(nullptr);
    orv::OrvaneMikrotikLogger = module.get();
    return module;
  });
}
