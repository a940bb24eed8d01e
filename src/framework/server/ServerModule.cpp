#include "framework/server/ServerModule.h"

#include <dirent.h>
#include <malloc.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <fstream>
#include <span>
#include <sstream>
#include <thread>

#include "extbridge/core/ExtHTTPServer.h"
#include "extbridge/core/ExtThread.h"
#include "extbridge/core/StaticFiles.h"
#include "framework/model/WebMode.h"
#include "framework/server/CacheFiles.h"
#include "framework/server/FileRequests.h"
#include "framework/server/Logger.h"
#include "framework/server/ModuleHooks.h"
#include "framework/server/OrvExtServer.h"
#include "framework/server/RequestUtils.h"
#include "framework/server/ServerTexts.h"
#include "framework/server/Session.h"
#include "framework/server/Sessions.h"
#include "framework/server/TextUtils.h"
#include "framework/server/ThemeManager.h"
#include "framework/server/WebService.h"
#include "platform/rtti/FormReader.h"
#include "platform/rtti/Published.h"
#include "platform/runtime/MainLoop.h"
#include "platform/runtime/Paths.h"
#include "platform/text/Text.h"

namespace orv {

namespace {

thread_local TOrvWebServerModule* tServerModule = nullptr;

// Written by the module's PrepareFolders on the service thread, read by sessions later.
std::mutex g_versionLock;  // guards g_extJSVersion
std::string g_extJSVersion(texts::kExtJSVersion);

constexpr std::string_view kFrameworkVersion = "1.0.0";
constexpr std::string_view kBlankImage = "resources/themes/images/gray/tree/s.gif";

TStrings TemplateLines(std::span<const std::string_view> lines) {
  TStrings out;
  for (std::string_view line : lines) out.Add(std::string(line));
  return out;
}

bool FolderExists(const std::string& folder) {
  struct stat st {};
  return ::stat(folder.c_str(), &st) == 0 && S_ISDIR(st.st_mode);
}

// One level: a missing parent makes it fail, silently.
void MakeFolder(const std::string& folder) { ::mkdir(folder.c_str(), 0755); }

#if defined(__SANITIZE_ADDRESS__) || defined(__SANITIZE_THREAD__)
// A sanitizer's allocator replaces glibc's: glibc's statistics would not see its blocks,
// and walking glibc's arenas beside it can crash. The runtime counts them itself.
extern "C" std::size_t __sanitizer_get_current_allocated_bytes();
std::int64_t AllocatedBytes() { return static_cast<std::int64_t>(__sanitizer_get_current_allocated_bytes()); }
#else
std::int64_t AllocatedBytes() {
  const struct mallinfo2 info = ::mallinfo2();
  return static_cast<std::int64_t>(info.uordblks + info.hblkhd);
}
#endif

void WriteException(TOrvLogger& log, const std::exception& e, std::string_view source) {
  log.WriteLog(source, std::string(ExceptionClassName(e)) + " : " + e.what());
}

}  // namespace

TOrvWebServerModule* OrvServerInstance() { return tServerModule; }
void SetOrvServerInstance(TOrvWebServerModule* module) { tServerModule = module; }

std::string ProcessExtJSVersion() {
  std::lock_guard<std::mutex> guard(g_versionLock);
  return g_extJSVersion;
}

std::string OrvWebFrameworkVersion() { return std::string(kFrameworkVersion); }

// ---- published tables ---------------------------------------------------------------

ORV_PUBLISHED(TOrvServerMessages, TPersistent) {
  c.Prop<&TOrvServerMessages::ExceptionTemplate>("ExceptionTemplate");
  c.Prop<&TOrvServerMessages::InvalidSessionTemplate>("InvalidSessionTemplate");
  c.Prop<&TOrvServerMessages::TerminateTemplate>("TerminateTemplate");
  c.Prop<&TOrvServerMessages::InvalidSessionMessage>("InvalidSessionMessage");
  c.Prop<&TOrvServerMessages::TerminateMessage>("TerminateMessage");
}

ORV_PUBLISHED(TOrvWebServerLimits, TPersistent) {
  c.Prop<&TOrvWebServerLimits::MaxSessions>("MaxSessions");
  c.Prop<&TOrvWebServerLimits::MaxRequests>("MaxRequests");
  c.Prop<&TOrvWebServerLimits::MaxConnections>("MaxConnections");
  c.Prop<&TOrvWebServerLimits::MaxGDIObjects>("MaxGDIObjects");
  c.Prop<&TOrvWebServerLimits::SessionRestrict>("SessionRestrict");
}

ORV_PUBLISHED(TOrvWebServerModule, TDataModule) {
  using M = TOrvWebServerModule;
  c.Prop<&M::Enabled>("Enabled");
  c.Prop<&M::AutoCoInitialize>("AutoCoInitialize");
  c.Prop<&M::CacheFolder, &M::SetCacheFolder>("CacheFolder");
  c.Prop<&M::FilesFolder, &M::SetFilesFolder>("FilesFolder");
  c.Prop<&M::TempFolder, &M::SetTempFolder>("TempFolder");
  c.Prop<&M::ExtRoot, &M::SetExtRoot>("ExtRoot");
  c.Prop<&M::ServerRoot, &M::SetServerRoot>("ServerRoot");
  c.Prop<&M::SessionTimeout>("SessionTimeout");
  c.Prop<&M::Port>("Port");
  c.Prop<&M::Title>("Title");
  c.Prop<&M::BGColor>("BGColor", TPropKind::Color);
  c.Prop<&M::CharSet>("CharSet");
  c.Prop<&M::StandAloneServer>("StandAloneServer");
  c.Prop<&M::Favicon>("Favicon");
  c.SetProp<TOrvFaviconOption, &M::FaviconOptions>("FaviconOptions");
  c.Prop<&M::AjaxTimeout>("AjaxTimeout");
  c.Prop<&M::AsyncRequest>("AsyncRequest");
  c.Prop<&M::DefaultImageFormat>("DefaultImageFormat");
  c.Prop<&M::UseGlobalImageCache>("UseGlobalImageCache");
  c.SetProp<TOrvErrorType, &M::SuppressErrors>("SuppressErrors");
  c.Prop<&M::UnavailableErrMsg>("UnavailableErrMsg");
  c.Prop<&M::LoadingMessage>("LoadingMessage");
  c.Prop<&M::Bindings>("Bindings");
  c.Prop<&M::BlockedIPList>("BlockedIPList");
  c.Prop<&M::ExtJSVersion>("ExtJSVersion");
  c.Prop<&M::MainFormDisplayMode>("MainFormDisplayMode");
  c.Prop<&M::AllowMultiIP>("AllowMultiIP");
  c.Prop<&M::CustomFiles>("CustomFiles");
  c.Prop<&M::CustomCSS>("CustomCSS");
  c.Prop<&M::CustomMeta>("CustomMeta");
  c.Prop<&M::ServerMessages>("ServerMessages");
  c.Prop<&M::AllowWebMonitor>("AllowWebMonitor");
  c.Prop<&M::ExtLocale>("ExtLocale");
  c.Prop<&M::ServerLimits>("ServerLimits");
  c.Prop<&M::Compression>("Compression");
  c.Prop<&M::OnBeforeInit>("OnBeforeInit");
  c.Prop<&M::OnCreate>("OnCreate");
  c.Prop<&M::OnDestroy>("OnDestroy");
  c.Prop<&M::OnException>("OnException");
}

// ---- settings objects ---------------------------------------------------------------

TOrvServerMessages::TOrvServerMessages()
    : ExceptionTemplate(TemplateLines(texts::kExceptionTemplate)),
      InvalidSessionTemplate(TemplateLines(texts::kInvalidSessionTemplate)),
      TerminateTemplate(TemplateLines(texts::kInvalidSessionTemplate)),
      InvalidSessionMessage(texts::kInvalidSessionMessage),
      TerminateMessage(texts::kTerminateMessage) {}

void TOrvServerMessages::Assign(const TPersistent& source) {
  const auto* other = dynamic_cast<const TOrvServerMessages*>(&source);
  if (!other) return TPersistent::Assign(source);
  *this = *other;
}

void TOrvWebServerLimits::Assign(const TPersistent& source) {
  const auto* other = dynamic_cast<const TOrvWebServerLimits*>(&source);
  if (!other) return TPersistent::Assign(source);
  *this = *other;
}

void TOrvWebServerStats::UpdateStats(TKind kind, std::int64_t delta) {
  auto count = [&](std::atomic<int>& current, int& peak) {
    if (delta <= 0) {
      --current;  // interlocked, without the lock
      return;
    }
    std::lock_guard<std::mutex> guard(FLock);
    int now = ++current;
    if (now > peak) peak = now;
  };
  switch (kind) {
    case kSessions:
      return count(FCurrentSessions, FPeakSessions);
    case kRequests:
      return count(FCurrentRequests, FPeakRequests);
    case kBytesSent: {
      std::lock_guard<std::mutex> guard(FLock);
      FBytesSent += static_cast<std::uint32_t>(delta);
      return;
    }
    case kBytesReceived: {
      std::lock_guard<std::mutex> guard(FLock);
      FBytesReceived += static_cast<std::uint32_t>(delta);
      return;
    }
  }
}

int TOrvWebServerStats::PeakSessions() const {
  std::lock_guard<std::mutex> guard(FLock);
  return FPeakSessions;
}
int TOrvWebServerStats::PeakRequests() const {
  std::lock_guard<std::mutex> guard(FLock);
  return FPeakRequests;
}
std::uint32_t TOrvWebServerStats::BytesSent() const {
  std::lock_guard<std::mutex> guard(FLock);
  return FBytesSent;
}
std::uint32_t TOrvWebServerStats::BytesReceived() const {
  std::lock_guard<std::mutex> guard(FLock);
  return FBytesReceived;
}

std::int64_t TOrvWebServerResources::SampleInternalMemory() {
  const std::int64_t used = AllocatedBytes();
  std::lock_guard<std::mutex> guard(FLock);
  FPeakInternal = std::max(FPeakInternal, used);
  return used;
}

std::int64_t TOrvWebServerResources::SampleProcessMemory() {
  std::ifstream statm("/proc/self/statm");
  long long pages = 0, resident = 0;
  if (!(statm >> pages >> resident)) return -1;
  const std::int64_t bytes = resident * ::sysconf(_SC_PAGESIZE);
  std::lock_guard<std::mutex> guard(FLock);
  FPeakProcess = std::max(FPeakProcess, bytes);
  return bytes;
}

std::int64_t TOrvWebServerResources::PeakInternalMemory() const {
  std::lock_guard<std::mutex> guard(FLock);
  return FPeakInternal;
}
std::int64_t TOrvWebServerResources::PeakProcessMemory() const {
  std::lock_guard<std::mutex> guard(FLock);
  return FPeakProcess;
}

// ---- construction and destruction ---------------------------------------------------

TOrvWebServerModule::TOrvWebServerModule(TComponent* owner) : TDataModule(owner) { InitDefaults(); }

void TOrvWebServerModule::InitDefaults() {
  FLogger = std::make_shared<TOrvLogger>(nullptr);  // root: the program folder, Path "log"
  SetOrvServerInstance(this);
  FStartTime = Now();
  ExtJSVersion = ProcessExtJSVersion();
  OrvWebVersion = OrvWebFrameworkVersion();
  FExtRoot = std::string(texts::kExtRootAuto);  // stored directly, not through the setter
  FTempFolder = "temp/";
  FFilesFolder = "files/";
  ExtLocale = std::string(texts::kAutoLocale);
  UnavailableErrMsg = std::string(texts::kDefaultUnavailable);
  LoadingMessage = std::string(texts::kDefaultLoading);
  Title = std::string(texts::kDefaultTitle);
  SetModuleName(ExtractFileName(ProgramFileName()));
  ClearStartupFlag();  // from now on every thread but the desktop thread is a web thread
  InstallExceptionHook();
  FMimeTable = std::make_unique<TOrvMimeTable>();
  FMimeTable->AddMimeType("json", "application/json");
  FMimeTable->AddMimeType("csv", "text/plain");
  FThemeManager = std::make_unique<TOrvThemeManager>();
}

void TOrvWebServerModule::InstallExceptionHook() {
  InstallApplicationExceptionHook(
      [log = FLogger](const std::exception& e) { WriteException(*log, e, ""); });
  FExceptionHooked = true;
}

void TOrvWebServerModule::RemoveExceptionHook() {
  if (!std::exchange(FExceptionHooked, false)) return;
  RemoveApplicationExceptionHook();
}

void TOrvWebServerModule::InitForService(bool startServer) {
  try {
    // Bound here, not in the constructor, where a derived module's override cannot run yet.
    BindApplication();
    InitInheritedComponent(*this, TOrvWebServerModule::StaticClass());
    if (OnBeforeInit) OnBeforeInit(this);
    InstallModuleHooks();
    FModuleHooksInstalled = true;
    FStartFlag = startServer;
    FSessionManager = std::make_unique<TOrvWebSessionManager>(*this, SessionTimeout, PurgeInterval);
    PrepareFolders();
  } catch (const std::exception& e) {
    LogException(e);
    throw;
  }
  AfterConstruction();
}

void TOrvWebServerModule::AfterConstruction() {
  // The server starts even when OnCreate raises; the exception then reaches the creator,
  // which frees the module and with it the server.
  try {
    if (OnCreate) OnCreate(this);
  } catch (...) {
    try {
      StartServer(FStartFlag && Enabled);
    } catch (const std::exception& e) {
      LogException(e);  // the creator hears of OnCreate's exception
    }
    throw;
  }
  StartServer(FStartFlag && Enabled);
}

TOrvWebServerModule::~TOrvWebServerModule() {
  SetOrvServerInstance(this);
  FTerminating = true;
  try {
    if (OnDestroy) OnDestroy(this);
  } catch (const std::exception& e) {
    LogException(e);
  }
  // Owned components go before the server and the sessions stop, as they were made after.
  while (ComponentCount() > 0) delete Components(ComponentCount() - 1);
  try {
    StopServer();  // waits for the requests inside CommandGet
  } catch (const std::exception& e) {
    LogException(e);
  }
  FMimeTable.reset();
  FSessionManager.reset();  // stops the purge thread, then frees every session
  if (FModuleHooksInstalled) RemoveModuleHooks();
  SetOrvServerInstance(nullptr);
  UnbindServerModule(this);
  if (!FStartFolder.empty()) EmptyCacheFolder(ModuleCacheFolder(), false);
  FThemeManager.reset();
  RemoveExceptionHook();
  FLogger.reset();
}

// ---- settings -----------------------------------------------------------------------

std::string TOrvWebServerModule::FolderValue(const std::string& value) {
  std::string trimmed = Trim(value);
  std::replace(trimmed.begin(), trimmed.end(), '\\', '/');  // a resource may use backslash separators
  return trimmed.empty() ? trimmed : AppendCharIfMissing(trimmed, '/');
}

void TOrvWebServerModule::SetCacheFolder(const std::string& value) { FCacheFolder = FolderValue(value); }

void TOrvWebServerModule::SetFilesFolder(const std::string& value) {
  FFilesFolder = FolderValue(value);
  if (FFilesFolder.empty()) FFilesFolder = "files/";
}

void TOrvWebServerModule::SetTempFolder(const std::string& value) {
  FTempFolder = FolderValue(value);
  if (FTempFolder.empty()) FTempFolder = "temp/";
}

void TOrvWebServerModule::SetExtRoot(const std::string& value) {
  FExtRoot = FolderValue(value);
  if (FExtRoot.empty()) FExtRoot = "ext-x.y.z/";
  FResolvedExtRoot = ResolveExtRoot();
}

void TOrvWebServerModule::SetServerRoot(const std::string& value) { FServerRoot = FolderValue(value); }

std::string TOrvWebServerModule::ResolveExtRoot() const {
  const std::string versioned = "ext-" + ExtJSVersion + "/";
  // No installer keeps a shared copy of Ext JS here: "[ext]" means the web folder's own
  // "ext-<version>/" that the install script arranges.
  if (FExtRoot.compare(0, 5, "[ext]") == 0) return versioned;
  auto endsWith = [&](std::string_view tail) {
    return FExtRoot.size() >= tail.size() &&
           SameText(std::string_view(FExtRoot).substr(FExtRoot.size() - tail.size()), tail);
  };
  for (std::string_view tail : {std::string_view("ext/"), std::string_view("ext-x.y.z/")})
    if (endsWith(tail)) return FExtRoot.substr(0, FExtRoot.size() - tail.size()) + versioned;
  return FExtRoot;
}

void TOrvWebServerModule::SetModuleName(const std::string& fileName) {
  FModuleName = fileName.substr(0, fileName.find('.'));
  FLogger->ModuleName = FModuleName;
}

void TOrvWebServerModule::SetStartPath(const std::string& path) {
  FStartPathOverride = path;
  if (!path.empty()) FStartFolder = AppendCharIfMissing(path, '/');
  FLogger->SetRootPath(FStartFolder);
}

// ---- folders ------------------------------------------------------------------------

std::string TOrvWebServerModule::ServerRootPath() const {
  return FServerRoot.empty() ? FStartFolder : FServerRoot;
}

std::string TOrvWebServerModule::CacheFolderPath() const {
  return CombinePath(ServerRootPath(), FCacheFolder, true);
}

std::string TOrvWebServerModule::CacheRootFolder() const {
  return CombinePath(ServerRootPath(), FCacheFolder + "cache/", true);
}

std::string TOrvWebServerModule::ModuleCacheFolder() const {
  return CacheRootFolder() + (FModuleName.empty() ? "" : FModuleName + "/");
}

std::string TOrvWebServerModule::SessionCacheFolder() const {
  TOrvWebSession* session = CurrentSession();
  return ModuleCacheFolder() + (session ? session->SessionID() + "/" : "");
}

std::string TOrvWebServerModule::TempFolderPath() const {
  return CombinePath(ServerRootPath(), FTempFolder, true);
}

std::string TOrvWebServerModule::FilesFolderPath() const {
  return CombinePath(ServerRootPath(), FFilesFolder, true);
}

std::string TOrvWebServerModule::ExtRootPath() const {
  return CombinePath(ServerRootPath(), FResolvedExtRoot.empty() ? "ext" : FResolvedExtRoot, true);
}

std::string TOrvWebServerModule::GlobalCacheUrl() const {
  TOrvWebSession* session = CurrentSession();
  return (session ? session->GetBasePath() : "") + "cache/" +
         (FModuleName.empty() ? "" : FModuleName + "/");
}

std::string TOrvWebServerModule::SessionCacheUrl() const {
  TOrvWebSession* session = CurrentSession();
  return GlobalCacheUrl() + (session ? session->SessionID() + "/" : "");
}

std::string TOrvWebServerModule::BlankImageUrl() const {
  TOrvWebSession* session = CurrentSession();
  return (session ? session->ExtPath : "") + "/" + std::string(kBlankImage);
}

std::string TOrvWebServerModule::NewSessionSubfolder() const {
  const std::string parent = SessionCacheFolder();
  for (;;) {
    const std::string folder = parent + RandomFileStem() + "/";
    if (::mkdir(folder.c_str(), 0755) == 0) return folder;
    if (errno != EEXIST) throw EInOutError("Cannot create folder " + folder);
  }
}

std::string TOrvWebServerModule::SessionCacheFileUrl(const std::string& name, const std::string& ext) const {
  if (name.empty()) return {};
  const std::string file = name + "." + ext;
  struct stat st {};
  if (::stat((SessionCacheFolder() + file).c_str(), &st) != 0 || !S_ISREG(st.st_mode)) return {};
  return SessionCacheUrl() + file;
}

void TOrvWebServerModule::PrepareFolders() {
  if (FStartPathOverride.empty()) FStartFolder = ExeFolder();
  {
    std::lock_guard<std::mutex> guard(g_versionLock);
    g_extJSVersion = ExtJSVersion;
  }
  FExtUrlPrefix = "/ext-" + ExtJSVersion + "/";
  FServerRoot = CombinePath(FStartFolder, FServerRoot, true);
  FResolvedExtRoot = ResolveExtRoot();
  // Creation failures show in what the folders are used for; they do not stop the server.
  MakeFolder(CacheFolderPath());
  if (FolderExists(ModuleCacheFolder())) {
    EmptyCacheFolder(ModuleCacheFolder(), false);
  } else {
    MakeFolder(CacheRootFolder());
    MakeFolder(ModuleCacheFolder());
  }
  MakeFolder(TempFolderPath());
  MakeFolder(FilesFolderPath());
}

void TOrvWebServerModule::EmptyCacheFolder(const std::string& folder, bool removeFolder) {
  const std::string root = AppendCharIfMissing(Trim(folder), '/');
  if (Trim(folder).empty()) return;
  DIR* dir = ::opendir(root.c_str());
  if (!dir) return;
  std::vector<std::string> subfolders;
  while (const dirent* entry = ::readdir(dir)) {
    const std::string name = entry->d_name;
    if (name.empty() || name.front() == '.') continue;
    const std::string path = root + name;
    struct stat st {};
    if (::lstat(path.c_str(), &st) == 0 && S_ISDIR(st.st_mode)) {
      subfolders.push_back(path);
      continue;
    }
    if (::unlink(path.c_str()) != 0)
      Logger().WriteLogText(std::string(texts::kDeleteFileFailed) + "\"" + path + "\" [OS Error:" +
                            std::to_string(errno) + "]");
  }
  ::closedir(dir);
  for (const std::string& sub : subfolders) EmptyCacheFolder(sub, true);
  if (removeFolder) ::rmdir(ExcludeTrailingChar(root, '/').c_str());
}

// ---- the HTTP front -----------------------------------------------------------------

void TOrvWebServerModule::StartServer(bool activate) {
  FServer = std::make_unique<TOrvExtServer>(*this);
  SetCurrentExtApplication(FServer.get());
  FResolvedExtRoot = ResolveExtRoot();
  if (activate) FServer->ActivateHttpServer();
}

void TOrvWebServerModule::StopServer() {
  FServer.reset();
  SetCurrentExtApplication(nullptr);
}

std::uint16_t TOrvWebServerModule::BoundPort() const {
  return FServer && FServer->Server().Active() ? FServer->Server().BoundPort() : 0;
}

// ---- exceptions ---------------------------------------------------------------------

void TOrvWebServerModule::LogSourceException(const std::exception& e, std::string_view source) {
  WriteException(*FLogger, e, source);
}

bool TOrvWebServerModule::FireOnException(TComponent* mainModule, const std::exception* e,
                                          std::string& message) {
  bool handled = false;
  if (OnException) {
    try {
      OnException(mainModule, e, handled);
    } catch (const std::exception& raised) {
      message = raised.what();
    }
  }
  if (e) LogException(*e);
  return handled;
}

// ---- session requests ---------------------------------------------------------------

void TOrvWebServerModule::WaitForRequestSlot() {
  // The request being admitted is not counted yet, so MaxRequests + 1 may pass at once.
  if (ServerLimits.MaxRequests <= 0) return;
  while (FStats.CurrentRequests() > ServerLimits.MaxRequests && !FTerminating)
    std::this_thread::sleep_for(RequestWaits.Slot);
}

void TOrvWebServerModule::CompressReply(const TExtRequest& request, TExtResponse& response) {
  if (response.ContentStream) return;
  std::unique_ptr<TCompressedBody> body = CompressReplyText(
      Compression, TExtRequest::Find(request.RawHeaders, "Accept-Encoding"), response.ContentText);
  if (!body) return;
  response.ContentText.clear();
  response.ContentLength = static_cast<std::int64_t>(body->Bytes.size());
  if (!body->EncodingName.empty()) response.CustomHeaders.emplace_back("Content-Encoding", body->EncodingName);
  response.ContentStream = std::make_unique<std::istringstream>(std::move(body->Bytes));
}

// ---- statistics ---------------------------------------------------------------------

void TOrvWebServerModule::CountRequestReceived(const TExtRequest& request) {
  std::int64_t size = static_cast<std::int64_t>(request.Method.size() + request.Document.size());
  for (const auto& [n, v] : request.RawHeaders) size += static_cast<std::int64_t>(n.size() + v.size() + 4);
  FStats.UpdateStats(TOrvWebServerStats::kBytesReceived, size);
}

void TOrvWebServerModule::CountReplySent(const TExtResponse& response) {
  std::int64_t size = static_cast<std::int64_t>(response.ContentText.size());
  if (response.ContentStream && response.ContentLength > 0) size += response.ContentLength;
  FStats.UpdateStats(TOrvWebServerStats::kBytesSent, size);
}

void TOrvWebServerModule::CountFileSent(std::int64_t size) {
  FStats.UpdateStats(TOrvWebServerStats::kBytesSent, size);
}

}  // namespace orv
