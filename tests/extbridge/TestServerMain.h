// The main of our browser-test servers: "--port N --web DIR [--orv DIR]", a session class
// served on 127.0.0.1, "LISTENING <port>" once it accepts connections, and an end on SIGTERM
// or SIGINT.
#pragma once

#include <functional>

#include "extbridge/core/ExtHTTPServer.h"

namespace orv::test {

// `beforeStart` runs once the stop signals are blocked and before the server starts (the
// wrapper server starts its singletons there).
int RunTestServer(int argc, char** argv, TIdExtSessionClass sessionClass,
                  const std::function<void()>& beforeStart = nullptr);

}  // namespace orv::test
