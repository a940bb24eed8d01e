// The service application: our stand-in for a service control manager's framework.
// The service runs in the foreground (systemd style): its start road runs on a service
// thread, the main thread runs the message loop, SIGTERM or SIGINT run the stop road.
// "INSTALL" / "UNINSTALL" (with "/" or "-", any case, optionally "SILENT") write or remove a
// systemd unit instead of starting.
#pragma once

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "platform/components/DataModule.h"

namespace orv {

class TService;

using TStartEvent = TEventProperty<void(TService* sender, bool& started)>;
using TStopEvent = TEventProperty<void(TService* sender, bool& stopped)>;
using TServiceEvent = TEventProperty<void(TService* sender)>;

class TService : public TDataModule {
  ORV_CLASS(TService)
  explicit TService(TComponent* owner) : TDataModule(owner) {}

  std::string DisplayName;
  bool AllowPause = true;
  bool AllowStop = true;

  // The platform's own service events.
  TStartEvent OnStart;
  TStopEvent OnStop;
  TServiceEvent OnShutdown;

  // Run by the service application on the service thread; a failure propagates.
  bool DoStart();
  bool DoStop();
  void DoShutdown();
};

struct ServiceCommand {
  bool Install = false;
  bool Uninstall = false;
  bool Silent = false;
};

// Reads "INSTALL", "UNINSTALL" and "SILENT" (each after "/" or "-", any case).
ServiceCommand ParseServiceCommand(const std::vector<std::string>& args);

// The unit file that INSTALL writes for `service` run from `programPath`.
std::string SystemdUnitText(const TService& service, const std::string& programPath);

class TServiceApplication {
 public:
  using Factory = std::function<std::unique_ptr<TService>()>;

  // Creates the service, then installs, uninstalls, or runs it until SIGTERM/SIGINT.
  // Returns the process's exit code.
  int Run(int argc, char** argv, const Factory& createService);
};

}  // namespace orv
