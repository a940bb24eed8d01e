// A bridge server for the browser test: the test session on a given port and web folder.
// Prints "LISTENING <port>" once it accepts connections; ends on SIGTERM or SIGINT.
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <thread>

#include "TestSession.h"

int main(int argc, char** argv) {
  std::uint16_t port = 0;
  std::string web, orv;
  for (int i = 1; i + 1 < argc; i += 2) {
    std::string arg = argv[i];
    if (arg == "--port") port = static_cast<std::uint16_t>(std::atoi(argv[i + 1]));
    if (arg == "--web") web = argv[i + 1];
    if (arg == "--orv") orv = argv[i + 1];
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

  orv::TIdExtApplication app("Orvane Mikrotik Logger Service", orv::test::TestSessionClass(),
                             port, 600000, 64);
  orv::TIdExtHTTPServer& server = app.Server();
  server.BindAddress = "127.0.0.1";
  server.WebRoot = web;
  if (!orv.empty()) server.StaticAliases = {{"/ext-6.2.0/orv-0.0.0.000/", orv}};
  server.SetActive(true);
  std::printf("LISTENING %u\n", static_cast<unsigned>(server.BoundPort()));
  std::fflush(stdout);

  int sig = 0;
  sigwait(&stop, &sig);
  server.SetActive(false);
  return 0;
}
