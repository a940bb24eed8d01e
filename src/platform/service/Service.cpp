#include "platform/service/Service.h"

#include <pthread.h>
#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <condition_variable>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <mutex>
#include <thread>

#include "platform/rtti/Published.h"
#include "platform/runtime/MainLoop.h"
#include "platform/runtime/Paths.h"
#include "platform/service/EventLog.h"
#include "platform/text/Text.h"

namespace orv {

ORV_PUBLISHED(TService, TDataModule) {
  c.Prop<&TService::DisplayName>("DisplayName");
  c.Prop<&TService::AllowPause>("AllowPause").Default = Value(true);
  c.Prop<&TService::AllowStop>("AllowStop").Default = Value(true);
  c.Prop<&TService::OnStart>("OnStart");
  c.Prop<&TService::OnStop>("OnStop");
  c.Prop<&TService::OnShutdown>("OnShutdown");
}

bool TService::DoStart() {
  bool started = true;
  if (OnStart) OnStart(this, started);
  return started;
}

bool TService::DoStop() {
  bool stopped = true;
  if (OnStop) OnStop(this, stopped);
  return stopped;
}

void TService::DoShutdown() {
  if (OnShutdown) OnShutdown(this);
}

ServiceCommand ParseServiceCommand(const std::vector<std::string>& args) {
  ServiceCommand cmd;
  for (const std::string& arg : args) {
    if (arg.size() < 2 || (arg[0] != '/' && arg[0] != '-')) continue;
    const std::string_view word = std::string_view(arg).substr(1);
    if (SameText(word, "INSTALL")) cmd.Install = true;
    else if (SameText(word, "UNINSTALL")) cmd.Uninstall = true;
    else if (SameText(word, "SILENT")) cmd.Silent = true;
  }
  return cmd;
}

std::string SystemdUnitText(const TService& service, const std::string& programPath) {
  // Automatic start: wanted by the multi-user target once enabled.
  return "[Unit]\n"
         "Description=" + service.DisplayName + "\n"
         "After=network.target mariadb.service\n"
         "\n"
         "[Service]\n"
         "Type=simple\n"
         "ExecStart=" + programPath + "\n"
         "WorkingDirectory=" + ExtractFilePath(programPath) + "\n"
         "Restart=on-failure\n"
         "TimeoutStopSec=" + std::to_string(5) + "\n"
         "\n"
         "[Install]\n"
         "WantedBy=multi-user.target\n";
}

namespace {

std::string UnitFolder() {
  const char* dir = std::getenv("ORVANE_SYSTEMD_DIR");  // lets tests install into a scratch folder
  return dir && *dir ? std::string(dir) : std::string("/etc/systemd/system");
}

bool SystemdRunning() {
  struct stat st{};
  return stat("/run/systemd/system", &st) == 0 && S_ISDIR(st.st_mode) && !std::getenv("ORVANE_SYSTEMD_DIR");
}

int Install(const TService& service, bool silent) {
  const std::string path = UnitFolder() + "/" + service.Name() + ".service";
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  out << SystemdUnitText(service, ProgramFileName());
  out.close();
  if (!out) {
    std::fprintf(stderr, "Service could not be installed: cannot write %s\n", path.c_str());
    return 1;
  }
  if (SystemdRunning()) {
    const std::string cmd = "systemctl daemon-reload && systemctl enable '" + service.Name() + "' >/dev/null 2>&1";
    if (std::system(cmd.c_str()) != 0) std::fprintf(stderr, "systemctl could not enable %s\n", service.Name().c_str());
  }
  if (!silent) std::printf("Service installed successfully\n");
  return 0;
}

int Uninstall(const TService& service, bool silent) {
  const std::string path = UnitFolder() + "/" + service.Name() + ".service";
  if (SystemdRunning()) {
    const std::string cmd = "systemctl disable '" + service.Name() + "' >/dev/null 2>&1";
    (void)std::system(cmd.c_str());  // a unit that was never enabled is fine to remove
  }
  if (std::remove(path.c_str()) != 0) {
    std::fprintf(stderr, "Service could not be uninstalled: cannot remove %s\n", path.c_str());
    return 1;
  }
  if (SystemdRunning()) (void)std::system("systemctl daemon-reload >/dev/null 2>&1");
  if (!silent) std::printf("Service uninstalled successfully\n");
  return 0;
}

// The control requests the service thread waits for.
class ControlQueue {
 public:
  void RequestStop() {
    std::lock_guard lock(FLock);
    FStop = true;
    FChanged.notify_all();
  }
  void WaitForStop() {
    std::unique_lock lock(FLock);
    FChanged.wait(lock, [this] { return FStop; });
  }

 private:
  std::mutex FLock;  // guards FStop
  std::condition_variable FChanged;
  bool FStop = false;
};

}  // namespace

int TServiceApplication::Run(int argc, char** argv, const Factory& createService) {
  // Block the stop signals before any thread exists, so every thread inherits the mask
  // and only the signal thread below takes them.
  sigset_t stopSignals;
  sigemptyset(&stopSignals);
  sigaddset(&stopSignals, SIGTERM);
  sigaddset(&stopSignals, SIGINT);
  pthread_sigmask(SIG_BLOCK, &stopSignals, nullptr);

  const ServiceCommand cmd = ParseServiceCommand(std::vector<std::string>(argv + 1, argv + argc));
  std::unique_ptr<TService> service;
  try {
    service = createService();
  } catch (const std::exception& e) {
    EventLogError(std::string("Service failed on create: ") + e.what());
    return 1;
  }
  if (cmd.Uninstall) return Uninstall(*service, cmd.Silent);
  if (cmd.Install) return Install(*service, cmd.Silent);

  MainLoop& loop = MainLoop::Instance();
  ControlQueue controls;
  std::atomic<int> exitCode{0};
  std::atomic<bool> finished{false};

  std::thread signalThread([&] {
    const timespec poll{0, 200 * 1000 * 1000};
    while (!finished) {
      if (sigtimedwait(&stopSignals, nullptr, &poll) > 0) {
        controls.RequestStop();
        return;
      }
    }
  });

  std::thread serviceThread([&] {
    try {
      if (!service->DoStart()) {
        exitCode = 1;
        loop.Quit();
        return;
      }
    } catch (const std::exception& e) {
      EventLogError(std::string("Service failed on start: ") + e.what());
      exitCode = 1;
      loop.Quit();
      return;
    }
    controls.WaitForStop();
    try {
      service->DoStop();
    } catch (const std::exception& e) {
      EventLogError(std::string("Service failed on stop: ") + e.what());
      exitCode = 1;
    }
    loop.Quit();
  });

  loop.Run();
  serviceThread.join();
  finished = true;
  signalThread.join();
  service.reset();
  return exitCode;
}

}  // namespace orv
