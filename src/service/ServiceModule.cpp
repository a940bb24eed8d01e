#include "service/ServiceModule.h"

#include <unistd.h>

#include "platform/rtti/Errors.h"
#include "platform/rtti/FormReader.h"
#include "platform/rtti/Published.h"
#include "platform/runtime/Paths.h"
#include "platform/text/IniFile.h"
#include "platform/text/Text.h"
#include "service/DebugLog.h"
#include "service/DhcpExport.h"

namespace orv {

TOrvaneMikrotikLogger* OrvaneMikrotikLogger = nullptr;

namespace {

struct TConfigKey {
  const char* Name;
  const char* Default;
  std::string TServiceConfig::*Field;
};

// The keys in the order the start handler reads them.
constexpr TConfigKey kConfigKeys[] = {
    {"SQLHostName", "", &TServiceConfig::SQLHostName},
    {"SQLUserName", "", &TServiceConfig::SQLUserName},
    {"SQLPassword", "", &TServiceConfig::SQLPassword},
    {"SQLDatabaseName", "", &TServiceConfig::SQLDatabaseName},
    {"SMTPHostName", "", &TServiceConfig::SMTPHostName},
    {"SMTPUser", "", &TServiceConfig::SMTPUser},
    {"SMTPPassword", "", &TServiceConfig::SMTPPassword},
    {"SMTPPort", "", &TServiceConfig::SMTPPort},
    {"IPBind", "0.0.0.0", &TServiceConfig::IPBind},
    {"SysLogPort", "514", &TServiceConfig::SysLogPort},
    {"ThemeName", "classic", &TServiceConfig::ThemeName},
    {"WWWPort", "8077", &TServiceConfig::WWWPort},
};

// Guards the configuration snapshot pointer and the application settings.
std::mutex g_configLock;
std::shared_ptr<const TServiceConfig> g_config = std::make_shared<TServiceConfig>();
TAppSettings g_appSettings;

const char kDailySuffix[] = "_daily_auto.txt";

}  // namespace

TServiceConfig ReadServiceConfig(const std::string& fileName) {
  const TIniFile ini(fileName);
  TServiceConfig config;
  for (const TConfigKey& key : kConfigKeys) config.*key.Field = ini.ReadString("General", key.Name, key.Default);
  return config;
}

std::string ConfigFileName() { return ExeFolder() + "config.ini"; }

std::shared_ptr<const TServiceConfig> ServiceConfig() {
  std::lock_guard lock(g_configLock);
  return g_config;
}

void SetServiceConfig(TServiceConfig config) {
  auto snapshot = std::make_shared<const TServiceConfig>(std::move(config));
  std::lock_guard lock(g_configLock);
  g_config = std::move(snapshot);
}

TAppSettings AppSettings() {
  std::lock_guard lock(g_configLock);
  return g_appSettings;
}

static void SetAppSettings(TAppSettings settings) {
  std::lock_guard lock(g_configLock);
  g_appSettings = std::move(settings);
}

void RegisterServiceResources();  // generated from the module's form resources

ORV_PUBLISHED(TOrvaneMikrotikLogger, TOrvWebService) {
  c.Field<&TOrvaneMikrotikLogger::IdSyslogServer1>("IdSyslogServer1");
  c.Field<&TOrvaneMikrotikLogger::DataConnection>("DataConnection");
  c.Field<&TOrvaneMikrotikLogger::InsertQ>("InsertQ");
  c.Field<&TOrvaneMikrotikLogger::SelectQ>("SelectQ");
  c.Field<&TOrvaneMikrotikLogger::DHCPLogGenerator>("DHCPLogGenerator");
  c.Method<&TOrvaneMikrotikLogger::OrvWebServiceStart>("OrvWebServiceStart");
  c.Method<&TOrvaneMikrotikLogger::OrvWebServiceStop>("OrvWebServiceStop");
  c.Method<&TOrvaneMikrotikLogger::OrvWebServiceShutdown>("OrvWebServiceShutdown");
  c.Method<&TOrvaneMikrotikLogger::DataConnectionAfterDisconnect>("DataConnectionAfterDisconnect");
  c.Method<&TOrvaneMikrotikLogger::IdSyslogServer1Syslog>("IdSyslogServer1Syslog");
  c.Method<&TOrvaneMikrotikLogger::IdSyslogServer1Status>("IdSyslogServer1Status");
  c.Method<&TOrvaneMikrotikLogger::DHCPLogGeneratorTimer>("DHCPLogGeneratorTimer");
}

void RegisterServiceModuleClasses() {
  static std::once_flag once;
  std::call_once(once, [] {
    RegisterClasses({&TIdSyslogServer::StaticClass(), &TZConnection::StaticClass(), &TZQuery::StaticClass(),
                     &TZReadOnlyQuery::StaticClass(), &TOrvTimer::StaticClass()});
    RegisterServiceResources();
  });
}

TOrvaneMikrotikLogger::TOrvaneMikrotikLogger(TComponent* owner) : TOrvWebService(owner) {
  RegisterServiceModuleClasses();
  if (!InitInheritedComponent(*this, TOrvWebService::StaticClass()))
    throw EResNotFound("Resource " + ClassName() + " not found");
  FIntake = std::make_unique<TIntakeWriter>(*DataConnection, *InsertQ, FConnectionLock);
}

std::unique_ptr<TOrvaneMikrotikLogger> TOrvaneMikrotikLogger::Create(TComponent* owner) {
  std::unique_ptr<TOrvaneMikrotikLogger> module(new TOrvaneMikrotikLogger(owner));
  module->InitializeService();
  return module;
}

TOrvaneMikrotikLogger::~TOrvaneMikrotikLogger() {
  // The listeners feed the writer, and the writer uses the connection: end them in that
  // order, before the components are freed.
  IdSyslogServer1->SetActive(false);
  StopIntake();
}

void TOrvaneMikrotikLogger::ChooseServerModuleClass() { AssignServerModuleClass(RegisteredServerModuleClass()); }

void TOrvaneMikrotikLogger::OrvWebServiceStart(TService*, bool&) {
  DHCPLogGenerator->SetEnabled(true);

  try {
    (void)::chdir(ExeFolder().c_str());  // relative paths mean the program's folder, as before
    SetServiceConfig(ReadServiceConfig(ConfigFileName()));
  } catch (const std::exception&) {
    WriteDebugLogOrReport("Configuration read error. Please check your settings!");
  }
  const auto config = ServiceConfig();

  try {
    auto lock = LockConnection();
    DataConnection->Disconnect();
    DataConnection->Protocol = "mysql-5";
    DataConnection->HostName = config->SQLHostName;
    DataConnection->User = config->SQLUserName;
    DataConnection->Password = config->SQLPassword;
    DataConnection->Database = config->SQLDatabaseName;
    DataConnection->Connect();
  } catch (const std::exception&) {
    WriteDebugLogOrReport("Database settings error please check your settings!");
  }

  IdSyslogServer1->DefaultPort = StrToInt(config->SysLogPort);
  FIntake->Start();
  IdSyslogServer1->SetActive(true);

  TAppSettings settings;
  try {
    auto lock = LockConnection();
    SelectQ->Close();
    SelectQ->SQL.Clear();
    SelectQ->SQL.Add("select * from settings;");
    SelectQ->Open();
    SelectQ->First();
    settings.export_dhcp_log = SelectQ->FieldByName("export_dhcp_log").AsString();
    settings.dhcp_log_dir = SelectQ->FieldByName("dhcp_log_dir").AsString();
  } catch (const std::exception&) {
    WriteDebugLogOrReport("Application settings error!");
  }
  SetAppSettings(settings);

  DHCPLogGenerator->SetEnabled(settings.export_dhcp_log == "True");
}

void TOrvaneMikrotikLogger::StopIntake() {
  if (FIntake) FIntake->Stop();
}

void TOrvaneMikrotikLogger::OrvWebServiceStop(TService*, bool&) {
  IdSyslogServer1->SetActive(false);
  StopIntake();  // what the queue holds is stored before the process ends
}

void TOrvaneMikrotikLogger::OrvWebServiceShutdown(TService*) {
  IdSyslogServer1->SetActive(false);
  StopIntake();
}

void TOrvaneMikrotikLogger::DataConnectionAfterDisconnect(TObject*) {
  // Runs inside Disconnect, whose caller holds the connection lock already.
  if (!DataConnection->Connected()) DataConnection->Connect();
}

void TOrvaneMikrotikLogger::IdSyslogServer1Syslog(TObject*, const TIdSysLogMessage& msg, const TIdSocketHandle&) {
  if (auto row = RowFromMessage(msg)) FIntake->Push(std::move(*row));
}

void TOrvaneMikrotikLogger::IdSyslogServer1Status(TObject*, int, const std::string&) {
  if (!IdSyslogServer1->Active()) IdSyslogServer1->SetActive(true);
}

void TOrvaneMikrotikLogger::DHCPLogGeneratorTimer(TObject*) {
  WriteDebugLogOrReport("Daily DHCP logs started! ");
  std::string folder, cutoff;
  std::vector<std::string> lines;
  {
    auto lock = LockConnection();
    if (!DataConnection->Connected()) DataConnection->Connect();
    auto openSelect = [this](const std::string& sql) {
      SelectQ->Close();
      SelectQ->SQL.Clear();
      SelectQ->SQL.Add(sql);
      SelectQ->Open();
    };
    openSelect("select dhcp_log_dir from settings;");
    folder = SelectQ->FieldByName("dhcp_log_dir").AsString();
    // The window ends at the database's own clock, the clock that stamped the rows.
    openSelect("select NOW() as now;");
    cutoff = FormatDateTime("yyyy-MM-dd HH:nn:ss", SelectQ->FieldByName("now").AsDateTime());
    const std::string from = FExportWatermark ? "time>='" + *FExportWatermark + "'"
                                              : "time>'" + FormatDateTime("yyyy-MM-dd", Now() - 1) + "'";
    openSelect("select * from dhcplogs where time<'" + cutoff + "' and " + from + " order by time; ");
    for (SelectQ->First(); !SelectQ->Eof(); SelectQ->Next()) {
      const auto line = DhcpExportLine(SelectQ->FieldByName("kind").AsString(), SelectQ->FieldByName("ip").AsString(),
                                       SelectQ->FieldByName("time").AsDateTime(), SelectQ->FieldByName("mac").AsString());
      if (line) lines.push_back(*line);
    }
  }
  AppendDhcpExportLines(DhcpExportFileName(folder, Now(), kDailySuffix), lines);
  FExportWatermark = cutoff;  // only once the rows are on disk: a failed run is retried whole
}

}  // namespace orv
