// TOrvaneMikrotikLogger: the service module. It owns the syslog receiver, the service's
// own database connection with its insert and read queries, and the DHCP export timer;
// the web service host it derives from starts the web server after its start handler.
#pragma once

#include <memory>
#include <mutex>
#include <optional>
#include <string>

#include "controls/Timer.h"
#include "framework/server/WebService.h"
#include "platform/db/Connection.h"
#include "platform/db/Query.h"
#include "service/Intake.h"
#include "service/SyslogServer.h"

namespace orv {

// The process-wide configuration values, one per "config.ini" key of section "General".
struct TServiceConfig {
  std::string SQLHostName, SQLUserName, SQLPassword, SQLDatabaseName;
  std::string SMTPHostName, SMTPUser, SMTPPassword, SMTPPort;
  std::string IPBind, SysLogPort, ThemeName, WWWPort;
};

// Reads the twelve keys, in their order, with their defaults.
TServiceConfig ReadServiceConfig(const std::string& fileName);
// The executable's folder + "config.ini".
std::string ConfigFileName();

// The values in force: an immutable snapshot, replaced whole by SetServiceConfig, so a
// reader never sees half of an update made by another thread.
std::shared_ptr<const TServiceConfig> ServiceConfig();
void SetServiceConfig(TServiceConfig config);

// The application settings copied from the `settings` table at start.
struct TAppSettings {
  std::string export_dhcp_log;
  std::string dhcp_log_dir;
};
TAppSettings AppSettings();

// Registers what this module provides for form loading: its component classes and its
// form resource. Idempotent; Create runs it.
void RegisterServiceModuleClasses();

class TOrvaneMikrotikLogger : public TOrvWebService {
  ORV_CLASS(TOrvaneMikrotikLogger)
  // Builds the module and its components from its form resource and lets it choose its
  // server-module class.
  static std::unique_ptr<TOrvaneMikrotikLogger> Create(TComponent* owner);
  ~TOrvaneMikrotikLogger() override;

  // Components, in the order the form resource creates them; owned by the module. Each
  // field is set when its component is named.
  TIdSyslogServer* IdSyslogServer1 = nullptr;
  TZConnection* DataConnection = nullptr;
  TZQuery* InsertQ = nullptr;
  TZReadOnlyQuery* SelectQ = nullptr;
  TOrvTimer* DHCPLogGenerator = nullptr;

  // Every user of DataConnection, InsertQ and SelectQ holds this: listener-side writer,
  // export, start handler and the web handlers.
  std::unique_lock<std::mutex> LockConnection() { return std::unique_lock(FConnectionLock); }

  TIntakeWriter& Intake() { return *FIntake; }

  // Handlers bound to the module's own events and its components' events.
  void OrvWebServiceStart(TService* sender, bool& started);
  void OrvWebServiceStop(TService* sender, bool& stopped);
  void OrvWebServiceShutdown(TService* sender);
  void DataConnectionAfterDisconnect(TObject* sender);
  void IdSyslogServer1Syslog(TObject* sender, const TIdSysLogMessage& msg, const TIdSocketHandle& binding);
  void IdSyslogServer1Status(TObject* sender, int status, const std::string& text);
  void DHCPLogGeneratorTimer(TObject* sender);

 protected:
  explicit TOrvaneMikrotikLogger(TComponent* owner);
  void ChooseServerModuleClass() override;

 private:
  void StopIntake();

  std::mutex FConnectionLock;  // guards DataConnection, InsertQ and SelectQ
  std::unique_ptr<TIntakeWriter> FIntake;
  // Main thread only (the export timer): where the last export stopped, in the database's
  // clock, so the next run starts there and no row is skipped or written twice.
  std::optional<std::string> FExportWatermark;
};

// The process's service module, set by the entry.
extern TOrvaneMikrotikLogger* OrvaneMikrotikLogger;

}  // namespace orv
