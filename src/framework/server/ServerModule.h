// TOrvWebServerModule: the process's one web server module. Its published properties hold
// every setting of the built-in web server (set from the application's derived module's
// form resource); it owns the HTTP front, the session manager with its purge thread, the
// diagnostic log, the statistics and the cache, temp and files folders. The service host
// creates it on the service thread when the service starts and frees it when it stops.
//
// The desktop (application-form) deployment of the module is not part of this system: the
// service is its only creator.
#pragma once

#include <atomic>
#include <chrono>
#include <cstdint>
#include <memory>
#include <mutex>
#include <string>

#include "platform/components/DataModule.h"
#include "platform/graphics/Icon.h"
#include "platform/rtti/ClassInfo.h"
#include "platform/text/DateTime.h"
#include "platform/text/Strings.h"
#include "framework/server/Compression.h"
#include "framework/server/MainModule.h"
#include "framework/server/ServerModuleClass.h"

namespace orv {

class TOrvExtServer;
class TOrvLogger;
class TOrvMimeTable;
class TOrvThemeManager;
class TOrvWebSession;
class TOrvWebSessionManager;
struct TExtRequest;
struct TExtResponse;

ORV_ENUM(TOrvSessionRestrict, srNone, srOnePerIP, srOnePerPC)
ORV_ENUM(TOrvMainFormMode, mfWindow, mfPage)
ORV_ENUM(TOrvErrorType, errObjectNotFound, errAjax)
ORV_ENUM(TOrvFaviconOption, foVisible, foLocalCache)
ORV_ENUM(TOrvCacheImageFormat, cfJpeg, cfPNG)

class TOrvServerMessages : public TPersistent {
  ORV_CLASS(TOrvServerMessages)
  TOrvServerMessages();
  void Assign(const TPersistent& source) override;

  TStrings ExceptionTemplate;
  TStrings InvalidSessionTemplate;
  TStrings TerminateTemplate;
  std::string InvalidSessionMessage;
  std::string TerminateMessage;
};

class TOrvWebServerLimits : public TPersistent {
  ORV_CLASS(TOrvWebServerLimits)
  TOrvWebServerLimits() = default;
  void Assign(const TPersistent& source) override;

  int MaxSessions = 1000;     // 0 or less: no limit
  int MaxRequests = 100;      // session requests running at once; 0 or less: no limit
  int MaxConnections = 1000;  // handed to the HTTP server
  int MaxGDIObjects = 10000;  // kept for resources; this system has no GDI objects
  TOrvSessionRestrict SessionRestrict = srNone;
};

// Session and request counts with their peaks, and the bytes moved.
class TOrvWebServerStats {
 public:
  enum TKind { kSessions = 0, kRequests = 1, kBytesSent = 2, kBytesReceived = 3 };
  // Sessions and requests: a positive delta adds one (raising the peak), any other takes
  // one away; bytes: adds delta.
  void UpdateStats(TKind kind, std::int64_t delta);
  int CurrentSessions() const { return FCurrentSessions; }
  int CurrentRequests() const { return FCurrentRequests; }
  int PeakSessions() const;
  int PeakRequests() const;
  std::uint32_t BytesSent() const;
  std::uint32_t BytesReceived() const;

 private:
  // Guards the peaks and the byte counters; the current counts are atomic so that the
  // decrements need no lock.
  mutable std::mutex FLock;
  std::atomic<int> FCurrentSessions{0};
  std::atomic<int> FCurrentRequests{0};
  int FPeakSessions = 0;
  int FPeakRequests = 0;
  std::uint32_t FBytesSent = 0;      // wraps
  std::uint32_t FBytesReceived = 0;  // wraps
};

// Peaks of the process's memory use, sampled when sessions are opened.
class TOrvWebServerResources {
 public:
  std::int64_t SampleInternalMemory();  // bytes the allocator has handed out
  std::int64_t SampleProcessMemory();   // resident set size; -1 when unreadable
  std::int64_t PeakInternalMemory() const;
  std::int64_t PeakProcessMemory() const;

 private:
  // Guards the two peaks.
  mutable std::mutex FLock;
  std::int64_t FPeakInternal = 0;
  std::int64_t FPeakProcess = 0;
};

using TOrvExceptionEvent =
    TEventProperty<void(TComponent* mainModule, const std::exception* exception, bool& handled)>;

class TOrvWebServerModule : public TDataModule {
  ORV_CLASS(TOrvWebServerModule)
  // CreateNew: the defaults (InitDefaults); nothing is started yet.
  explicit TOrvWebServerModule(TComponent* owner);
  // Stops the HTTP server, the purge thread and every session; never raises.
  ~TOrvWebServerModule() override;

  // The service host's constructor of a module class T (T derives from this class): reads
  // T's form resource, prepares the folders, starts the purge thread, fires OnCreate and
  // starts the HTTP server. Raises what construction raised; the module is then gone, and
  // with it any listener and purge thread.
  template <class T>
  static std::unique_ptr<TOrvWebServerModule> CreateForService(bool startServer) {
    std::unique_ptr<TOrvWebServerModule> module = std::make_unique<T>(nullptr);
    module->InitForService(startServer);
    return module;
  }

  void StartServer(bool activate);
  void StopServer();

  // Published settings (written during construction only, read without a lock later).
  bool Enabled = true;
  bool AutoCoInitialize = false;  // no COM here; kept so resources that set it still load
  const std::string& CacheFolder() const { return FCacheFolder; }
  void SetCacheFolder(const std::string& value);
  const std::string& FilesFolder() const { return FFilesFolder; }
  void SetFilesFolder(const std::string& value);
  const std::string& TempFolder() const { return FTempFolder; }
  void SetTempFolder(const std::string& value);
  const std::string& ExtRoot() const { return FExtRoot; }
  void SetExtRoot(const std::string& value);
  const std::string& ServerRoot() const { return FServerRoot; }
  void SetServerRoot(const std::string& value);
  int SessionTimeout = 600000;
  std::uint16_t Port = 8077;  // 0 picks a free port (tests)
  std::string Title;
  std::int32_t BGColor = 0x804000;
  std::string CharSet = "utf-8";
  bool StandAloneServer = true;
  TIcon Favicon;  // the page icon; empty means the program's own
  std::uint8_t FaviconOptions = (1u << foVisible) | (1u << foLocalCache);
  int AjaxTimeout = 30000;
  bool AsyncRequest = true;
  TOrvCacheImageFormat DefaultImageFormat = cfJpeg;
  bool UseGlobalImageCache = true;
  std::uint8_t SuppressErrors = 0;  // a set of TOrvErrorType
  std::string UnavailableErrMsg;
  std::string LoadingMessage;
  TStrings Bindings;  // listening addresses; empty: every local address
  TStrings BlockedIPList;
  std::string ExtJSVersion;
  std::string OrvWebVersion;  // read-only
  TOrvMainFormMode MainFormDisplayMode = mfWindow;
  bool AllowMultiIP = true;
  TStrings CustomFiles;
  TStrings CustomCSS;
  TStrings CustomMeta;
  TOrvServerMessages ServerMessages;
  bool AllowWebMonitor = true;
  std::string ExtLocale;
  TOrvWebServerLimits ServerLimits;
  TOrvHTTPCompression Compression;
  TNotifyEvent OnBeforeInit;
  TNotifyEvent OnCreate;
  TNotifyEvent OnDestroy;
  TOrvExceptionEvent OnException;

  // How often the purge thread looks for idle sessions.
  std::chrono::milliseconds PurgeInterval{5000};

  // The fixed waits of a session's request turns; tests shorten them.
  struct TRequestWaits {
    // A request ahead of its turn re-checks this often, without the session's lock.
    std::chrono::milliseconds Retry{50};
    // ...and runs anyway after this long when it is the session's only request.
    std::chrono::milliseconds SoleRequest{5000};
    // WaitForRequestSlot's step while too many session requests run.
    std::chrono::milliseconds Slot{10};
  };
  TRequestWaits RequestWaits;

  // The application's classes (BindApplicationClasses); the main module is made on each
  // session's first request, the main form by its Home.
  TOrvWebMainModuleClass MainModuleClass = nullptr;
  const ClassInfo* MainFormClass = nullptr;

  // Empty here; the application's module binds its main-module and main-form classes.
  virtual void BindApplication() {}

  // Folders (with a trailing "/") and URLs.
  std::string ServerRootPath() const;
  std::string CacheFolderPath() const;
  std::string CacheRootFolder() const;
  std::string ModuleCacheFolder() const;
  std::string SessionCacheFolder() const;  // of the calling thread's session
  std::string TempFolderPath() const;
  std::string FilesFolderPath() const;
  std::string ExtRootPath() const;
  std::string GlobalCacheUrl() const;
  std::string SessionCacheUrl() const;
  std::string BlankImageUrl() const;
  // A new folder of a random name in the calling session's cache folder, with a trailing
  // "/"; raises EInOutError when it cannot be made.
  std::string NewSessionSubfolder() const;
  // The URL of the calling session's cache file `name`.`ext`; '' for an empty name or a
  // file that does not exist.
  std::string SessionCacheFileUrl(const std::string& name, const std::string& ext) const;
  std::string ResolveExtRoot() const;
  const std::string& ResolvedExtRoot() const { return FResolvedExtRoot; }
  const std::string& ExtUrlPrefix() const { return FExtUrlPrefix; }
  const std::string& ModuleName() const { return FModuleName; }
  const std::string& StartFolder() const { return FStartFolder; }

  void SetModuleName(const std::string& fileName);
  // A non-empty path replaces the program folder as the start folder (and the log's root).
  void SetStartPath(const std::string& path);
  // Empties `folder` (files and sub-folders; symbolic links are removed, never followed),
  // and removes it too with removeFolder. Failures are logged.
  void EmptyCacheFolder(const std::string& folder, bool removeFolder);

  // The serialisation of the session-limit check (and the first form-resource streaming).
  void LockModule() { FModuleLock.lock(); }
  void UnlockModule() { FModuleLock.unlock(); }

  // Request entry.
  std::shared_ptr<TOrvWebSession> FindOrCreateSession(TExtRequest& request,
                                                      TExtResponse& response, bool& handled);
  void CheckSessionLimits();
  void DropSessionOfCookie(const TExtRequest& request);
  void ClearInUse(TOrvWebSession* session);
  void HandleFileRequest(TExtRequest& request, TExtResponse& response);
  // The local file a file request's path maps to through the URL prefixes; '' when the
  // path leaves its folder or names nothing servable.
  std::string MapFileRequest(const std::string& document) const;
  // Waits while more than ServerLimits.MaxRequests session requests run.
  void WaitForRequestSlot();
  // Moves a session reply longer than Compression.MinTextSize into a compressed body
  // when the client accepts gzip or deflate.
  void CompressReply(const TExtRequest& request, TExtResponse& response);

  // Statistics.
  void CountRequestReceived(const TExtRequest& request);
  void CountReplySent(const TExtResponse& response);
  void CountFileSent(std::int64_t size);

  // Exception reporting.
  bool FireOnException(TComponent* mainModule, const std::exception* e, std::string& message);
  void LogException(const std::exception& e) { LogSourceException(e, ""); }
  void LogSourceException(const std::exception& e, std::string_view source);
  void LogIndyException(const std::exception& e) { LogSourceException(e, "Indy"); }

  bool Terminating() const { return FTerminating; }
  TOrvLogger& Logger() { return *FLogger; }
  const TOrvMimeTable& MimeTable() const { return *FMimeTable; }
  TOrvThemeManager& ThemeManager() { return *FThemeManager; }
  TOrvWebServerStats& Stats() { return FStats; }
  TOrvWebServerResources& Resources() { return FResources; }
  TOrvWebSessionManager* SessionManager() const { return FSessionManager.get(); }
  TOrvExtServer* ExtServer() const { return FServer.get(); }
  // The port the HTTP server listens on; 0 while it does not.
  std::uint16_t BoundPort() const;
  TDateTime StartTime() const { return FStartTime; }

 protected:
  // The service path after construction; see CreateForService.
  void InitForService(bool startServer);

 private:
  void InitDefaults();
  void PrepareFolders();
  void AfterConstruction();
  // Unhandled failures of the process (those that reach the main loop) go to this
  // module's log while it is installed.
  void InstallExceptionHook();
  void RemoveExceptionHook();
  static std::string FolderValue(const std::string& value);

  // Freed last; shared with the process's exception hook, which may outlive the module
  // while another module still holds the hook.
  std::shared_ptr<TOrvLogger> FLogger;
  bool FExceptionHooked = false;
  std::unique_ptr<TOrvMimeTable> FMimeTable;
  std::unique_ptr<TOrvThemeManager> FThemeManager;
  // Serialises the session-limit check and the first form-resource streaming.
  std::mutex FModuleLock;
  bool FStartFlag = false;
  bool FModuleHooksInstalled = false;  // InitForService installed the module hooks: remove them
  std::atomic<bool> FTerminating{false};
  std::string FCacheFolder, FFilesFolder, FTempFolder, FExtRoot, FServerRoot;
  std::string FStartFolder, FStartPathOverride;
  std::string FExtUrlPrefix;
  std::string FResolvedExtRoot;
  std::string FModuleName;
  TDateTime FStartTime = 0;
  TOrvWebServerStats FStats;
  TOrvWebServerResources FResources;
  std::unique_ptr<TOrvWebSessionManager> FSessionManager;
  std::unique_ptr<TOrvExtServer> FServer;
};

// The calling thread's server module (not owned).
TOrvWebServerModule* OrvServerInstance();
void SetOrvServerInstance(TOrvWebServerModule* module);

// The process-wide Ext JS version; the module copies its ExtJSVersion here at start.
std::string ProcessExtJSVersion();
// The framework version that names the client files' folder ("/orv-" + version + "/").
std::string OrvWebFrameworkVersion();

}  // namespace orv
