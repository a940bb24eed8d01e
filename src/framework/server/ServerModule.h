// TOrvWebServerModule: the process's web server module. The service host creates it
// after the service's own start handler and frees it after the stop handler.
#pragma once

#include <memory>

namespace orv {

class TOrvWebServerModule {
 public:
  virtual ~TOrvWebServerModule();
};

// A server-module class as the service host creates it: its service constructor, which
// starts the HTTP server at once when `startServer` is true.
using TOrvWebServerModuleClass = std::unique_ptr<TOrvWebServerModule> (*)(bool startServer);

}  // namespace orv
