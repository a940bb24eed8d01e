#include "TestServerMain.h"

#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <string>

namespace orv::test {

int RunTestServer(int argc, char** argv, TIdExtSessionClass sessionClass, const std::function<void()>& beforeStart) {
  std::uint16_t port = 0;
  std::string web, orvDir;
  for (int i = 1; i + 1 < argc; i += 2) {
    const std::string arg = argv[i];
    if (arg == "--port") port = static_cast<std::uint16_t>(std::atoi(argv[i + 1]));
    if (arg == "--web") web = argv[i + 1];
    if (arg == "--orv") orvDir = argv[i + 1];
  }
  if (web.empty()) {
    std::fprintf(stderr, "usage: %s --web DIR [--orv DIR] [--port N]\n", argv[0]);
    return 2;
  }
  sigset_t stop;
  sigemptyset(&stop);
  sigaddset(&stop, SIGTERM);
  sigaddset(&stop, SIGINT);
  pthread_sigmask(SIG_BLOCK, &stop, nullptr);  // every thread started below inherits it

  if (beforeStart) beforeStart();
  TIdExtApplication app("Orvane Mikrotik Logger Service", std::move(sessionClass), port, 600000, 64);
  TIdExtHTTPServer& server = app.Server();
  server.BindAddress = "127.0.0.1";
  server.WebRoot = web;
  if (!orvDir.empty()) server.StaticAliases = {{"/ext-6.2.0/orv-0.0.0.000/", orvDir}};
  server.SetActive(true);
  std::printf("LISTENING %u\n", static_cast<unsigned>(server.BoundPort()));
  std::fflush(stdout);

  int sig = 0;
  sigwait(&stop, &sig);
  server.SetActive(false);
  return 0;
}

}  // namespace orv::test
