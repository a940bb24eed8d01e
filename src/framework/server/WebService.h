// TOrvWebService: the service-module base that runs the web server around the service's
// own start and stop handlers: start runs the handler, then creates the server module;
// stop runs the handler, then frees the server module.
#pragma once

#include <memory>

#include "framework/server/MainModule.h"
#include "framework/server/ServerModule.h"
#include "platform/service/Service.h"

namespace orv {

class TOrvWebService : public TService {
  ORV_CLASS(TOrvWebService)
  explicit TOrvWebService(TComponent* owner);
  ~TOrvWebService() override;

  // The derived module's own handlers. They shadow the platform service's events, which
  // this class keeps for its hooks; published again, so a resource's "OnStart" binds here.
  TStartEvent OnStart;
  TStopEvent OnStop;

  void AssignServerModuleClass(TOrvWebServerModuleClass serverModuleClass) { FServerModuleClass = serverModuleClass; }
  TOrvWebServerModuleClass ServerModuleClass() const { return FServerModuleClass; }
  TOrvWebServerModule* ServerModule() const { return FServerModule.get(); }

 protected:
  // Called once the derived module is complete; it hands over the registered class.
  // C++ dispatches no virtual call from a base constructor, so the module's factory
  // calls this after construction (see InitializeService).
  virtual void ChooseServerModuleClass() {}
  void InitializeService() { ChooseServerModuleClass(); }

 private:
  void StartHook(TService* sender, bool& started);
  void StopHook(TService* sender, bool& stopped);

  TOrvWebServerModuleClass FServerModuleClass = nullptr;
  std::unique_ptr<TOrvWebServerModule> FServerModule;
};

// The application's classes, registered by its start-up code before the entry runs.
void SetServerModuleClass(TOrvWebServerModuleClass serverModuleClass);
TOrvWebServerModuleClass RegisteredServerModuleClass();
void SetMainModuleClass(TOrvWebMainModuleClass mainModuleClass);
void SetMainFormClass(const ClassInfo* mainFormClass);

// Run by the application's BindApplication while the server module is being built: hands
// it the registered main-module and main-form classes, the program folder as its start
// path and the program's name as its module name.
void BindApplicationClasses(TOrvWebServerModule& serverModule);
// The server module bound last (not owned); null again once it is freed.
TOrvWebServerModule* RegisteredServerModule();
void UnbindServerModule(TOrvWebServerModule* serverModule);

}  // namespace orv
