// The program entry: the service application runs the one service module.
#include "platform/service/Service.h"
#include "service/ServiceModule.h"

int main(int argc, char** argv) {
  orv::TServiceApplication application;
  return application.Run(argc, argv, [] {
    auto module = orv::TOrvaneMikrotikLogger::Create(nullptr);
    orv::OrvaneMikrotikLogger = module.get();
    return module;
  });
}
