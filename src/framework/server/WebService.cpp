#include "framework/server/WebService.h"

#include <atomic>

#include "platform/rtti/Published.h"

namespace orv {
namespace {

// Written once during start-up registration, read when the service module is created.
std::atomic<TOrvWebServerModuleClass> g_serverModuleClass{nullptr};

}  // namespace

ORV_PUBLISHED(TOrvWebService, TService) {
  c.Prop<&TOrvWebService::OnStart>("OnStart");
  c.Prop<&TOrvWebService::OnStop>("OnStop");
}

TOrvWebService::TOrvWebService(TComponent* owner) : TService(owner) {
  TService::OnStart = [this](TService* sender, bool& started) { StartHook(sender, started); };
  TService::OnStop = [this](TService* sender, bool& stopped) { StopHook(sender, stopped); };
}

TOrvWebService::~TOrvWebService() = default;

void TOrvWebService::StartHook(TService* sender, bool& started) {
  if (OnStart) OnStart(sender, started);
  if (started && FServerModuleClass) FServerModule = FServerModuleClass(true);
}

void TOrvWebService::StopHook(TService* sender, bool& stopped) {
  if (OnStop) OnStop(sender, stopped);
  if (stopped) FServerModule.reset();
}

void SetServerModuleClass(TOrvWebServerModuleClass serverModuleClass) { g_serverModuleClass = serverModuleClass; }
TOrvWebServerModuleClass RegisteredServerModuleClass() { return g_serverModuleClass; }

}  // namespace orv
