// TOrvServerModule: the report application's server module. Its form resource holds the
// web server's settings; its create handler takes the HTTP port from "config.ini".
#pragma once

#include "framework/server/ServerModule.h"

namespace orv {

class TOrvServerModule : public TOrvWebServerModule {
  ORV_CLASS(TOrvServerModule)
  explicit TOrvServerModule(TComponent* owner);

  // Makes this module the process's server module and hands it the registered classes.
  void BindApplication() override;
  // Port := WWWPort, read by the service's start handler just before.
  void OrvWebServerModuleCreate(TObject* sender);
};

// The process's server module (null while the web server is not running).
TOrvServerModule* OrvServerModule();

// Registers the class and its form resource with the framework; run by the program's
// start-up before the service starts.
void RegisterServerModuleUnit();

}  // namespace orv
