#include "framework/server/WebService.h"

#include <atomic>

#include "platform/rtti/Published.h"
#include "platform/runtime/Paths.h"

namespace orv {
namespace {

// Written during start-up registration, read when the service and its server module are
// created (the latter on the service thread), hence atomic.
std::atomic<TOrvWebServerModuleClass> g_serverModuleClass{nullptr};
std::atomic<TOrvWebMainModuleClass> g_mainModuleClass{nullptr};
std::atomic<const ClassInfo*> g_mainFormClass{nullptr};
std::atomic<TOrvWebServerModule*> g_boundServerModule{nullptr};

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
void SetMainModuleClass(TOrvWebMainModuleClass mainModuleClass) { g_mainModuleClass = mainModuleClass; }
void SetMainFormClass(const ClassInfo* mainFormClass) { g_mainFormClass = mainFormClass; }
TOrvWebServerModule* RegisteredServerModule() { return g_boundServerModule; }
void UnbindServerModule(TOrvWebServerModule* serverModule) {
  g_boundServerModule.compare_exchange_strong(serverModule, nullptr);
}

void BindApplicationClasses(TOrvWebServerModule& serverModule) {
  g_boundServerModule = &serverModule;
  serverModule.MainModuleClass = g_mainModuleClass;
  serverModule.MainFormClass = g_mainFormClass;
  serverModule.SetStartPath(ExeFolder());
  // The whole program name: a path of any length gives the full module name.
  serverModule.SetModuleName(ExtractFileName(ProgramFileName()));
}

}  // namespace orv
