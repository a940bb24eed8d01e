// How the service host names the server-module class it creates.
#pragma once

#include <memory>

namespace orv {

class TOrvWebServerModule;

// A server-module class as the service host creates it: its service constructor, which
// starts the HTTP server at once when `startServer` is true. For a class T this is
// TOrvWebServerModule::CreateForService<T>.
using TOrvWebServerModuleClass = std::unique_ptr<TOrvWebServerModule> (*)(bool startServer);

}  // namespace orv
