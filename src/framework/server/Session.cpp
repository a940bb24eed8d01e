#include "framework/server/Session.h"

#include <sys/stat.h>

#include "extbridge/core/JSEncoding.h"
#include "framework/server/Application.h"
#include "framework/server/Logger.h"
#include "framework/server/ServerModule.h"
#include "framework/server/ServerTexts.h"
#include "framework/server/Sessions.h"
#include "framework/server/TextUtils.h"
#include "platform/text/Text.h"
#include "platform/web/UrlCoding.h"

namespace orv {

namespace {

thread_local TOrvWebSession* tSession = nullptr;

// A script name a client may set: one leading "/", then letters, digits and "/._-~", and
// no "//" or "..", so it can stand in URLs and attributes without escaping.
bool IsSafeScriptName(const std::string& name) {
  if (name.empty() || name.front() != '/') return false;
  if (name.find("//") != std::string::npos || name.find("..") != std::string::npos) return false;
  for (char c : name)
    if (!IsLetterChar(c) && !IsDigitChar(c) && c != '/' && c != '.' && c != '_' && c != '-' &&
        c != '~')
      return false;
  return true;
}

// Restores the thread's framework context when a turn or a release ends; an application
// object freed meanwhile is not restored.
class ContextScope {
 public:
  ContextScope()
      : module_(OrvServerInstance()), session_(tSession), app_(OrvApplication()),
        bridge_(GetCurrentSession()) {}
  ~ContextScope() {
    SetOrvServerInstance(module_);
    tSession = session_;
    SetOrvApplication(app_ == freed_ ? nullptr : app_);
    SetCurrentSession(bridge_);
  }
  void Freed(TOrvWebApplication* app) { freed_ = app; }

 private:
  TOrvWebServerModule* module_;
  TOrvWebSession* session_;
  TOrvWebApplication* app_;
  TIdExtSession* bridge_;
  TOrvWebApplication* freed_ = nullptr;
};

}  // namespace

TOrvWebSession* CurrentSession() { return tSession; }
void SetCurrentOrvSession(TOrvWebSession* session) { tSession = session; }

TOrvWebSession::TOrvWebSession(TOrvWebSessions* owner, TOrvWebServerModule& module,
                               std::string remoteIP, std::string sessionID)
    : TExtThread(nullptr, std::move(sessionID), std::move(remoteIP)),
      FModule(module),
      FOwnerList(owner) {
  HTMLQuirksMode = true;  // the first page is always written in quirks mode
  FEndMessage = module.ServerMessages.TerminateMessage;
  FEndTemplate = module.ServerMessages.TerminateTemplate;
  const std::string locale = Trim(module.ExtLocale);
  if (!SameText(locale, texts::kAutoLocale)) FLanguage = locale;
  FAjaxTimeout = module.AjaxTimeout;
  FUnavailableMessage = module.UnavailableErrMsg;
  FLoadingMessage = module.LoadingMessage;
  FShowObjectErrors = (module.SuppressErrors & (1u << errObjectNotFound)) == 0;
  FShowAjaxErrors = (module.SuppressErrors & (1u << errAjax)) == 0;
  CharSet = module.CharSet;
  SetPaths();
  // A folder that cannot be made does not stop the session; its cached files fail later.
  ::mkdir(module.ModuleCacheFolder().c_str(), 0755);
  FCacheFolder = module.ModuleCacheFolder() + SessionID() + "/";
  ::mkdir(FCacheFolder.c_str(), 0755);
  module.Stats().UpdateStats(TOrvWebServerStats::kSessions, 1);
}

TOrvWebSession::~TOrvWebSession() {
  FTerminated = true;
  try {
    ReleaseSessionModules();
  } catch (const std::exception& e) {
    // Destructors do not raise: the failure is logged wherever the session ends.
    FModule.Logger().WriteLog(texts::kSourceSession,
                              std::string(texts::kSessionDestroyFailed) + e.what());
  }
  if (GetCurrentSession() == this) SetCurrentSession(nullptr);
  if (tSession == this) tSession = nullptr;
  FModule.Stats().UpdateStats(TOrvWebServerStats::kSessions, -1);
}

void TOrvWebSession::SetScriptName(const std::string& name) {
  const std::string safe = IsSafeScriptName(name) ? name : "";
  if (safe != FScriptName) {
    FScriptName = safe;
    // Folder part and script part: a library path gives its folder and "/name.dll/";
    // any other gives itself (its last character is normally the trailing "/").
    FBasePath = LibraryUrlFolder(FScriptName, false) + LibraryUrlName(FScriptName, true);
  }
  SetPaths();
}

void TOrvWebSession::SetPaths() {
  TExtThread::SetPaths();
  ExtPath = FBasePath + "ext-" + FModule.ExtJSVersion;
}

std::string TOrvWebSession::WebRoot() const { return FModule.ServerRootPath(); }

void TOrvWebSession::SetEndMessage(const std::string& message) {
  if (!message.empty()) FCustomEndMessage = message;
  FTerminated = true;
}

void TOrvWebSession::ExpireIn(int seconds) {
  const std::int64_t timeout = FOwnerList ? FOwnerList->SessionTimeout() : 0;
  LastTimeStamp = SessionClockMS() - (timeout - static_cast<std::int64_t>(seconds) * 1000);
}

void TOrvWebSession::ReleaseSessionModules() {
  ContextScope restore;
  SetOrvApplication(FApplication.get());
  tSession = this;
  SetCurrentSession(this);
  restore.Freed(FApplication.get());
  try {
    FApplication.reset();  // frees the session's forms with it
  } catch (...) {
    DeleteSessionCacheFolder();
    throw;
  }
  DeleteSessionCacheFolder();
}

void TOrvWebSession::DeleteSessionCacheFolder() { FModule.EmptyCacheFolder(FCacheFolder, true); }

// ---- the request turn -----------------------------------------------------------------

void TOrvWebSession::CreateApplication(const TExtRequest& request) {
  FApplication = std::make_unique<TOrvWebApplication>(nullptr);
  FApplication->Session = this;
  FApplication->RemoteIP = RemoteIP();
  // The first page's query parameters, decoded; markers never come from a client.
  std::string query = request.UnparsedParams;
  std::size_t start = 0;
  while (start < query.size()) {
    std::size_t end = query.find('&', start);
    std::string part = query.substr(start, end == std::string::npos ? std::string::npos : end - start);
    std::size_t eq = part.find('=');
    if (!part.empty())
      FApplication->Params.Add(StripMarkers(PercentDecode(part.substr(0, eq))) +
                               (eq == std::string::npos
                                    ? ""
                                    : "=" + StripMarkers(PercentDecode(part.substr(eq + 1)))));
    if (end == std::string::npos) break;
    start = end + 1;
  }
  if (FModule.ServerLimits.SessionRestrict == srOnePerPC)
    FApplication->Cookies.PutCookie(std::string(texts::kSessionCookie), SessionID());
}

void TOrvWebSession::HandleRequest(TExtRequest& request, TExtResponse& response) {
  std::lock_guard<std::mutex> turn(FRequestLock);
  if (FTerminated) return;  // an ended session answers nothing more
  ContextScope restore;
  SetOrvServerInstance(&FModule);
  tSession = this;
  const bool first = !FApplication;
  THeaderList pendingCookies;
  if (first) {
    CreateApplication(request);
    // Cookies put while the application was made travel with this first reply.
    if (FApplication->Cookies.TakeChanged()) FApplication->Cookies.AssignTo(pendingCookies);
  }
  SetOrvApplication(FApplication.get());
  FApplication->Cookies.AssignFrom(request.Cookies);
  TExtThread::HandleRequest(request, response);
  response.CustomHeaders.insert(response.CustomHeaders.end(), pendingCookies.begin(),
                                pendingCookies.end());
}

bool TOrvWebSession::PrepareRequest() {
  const bool go = TExtThread::PrepareRequest();
  if (FApplication) FApplication->Cookies.AjaxFlag = IsAjax();
  return go;
}

void TOrvWebSession::FinishRequest() {
  if (FApplication && FApplication->Cookies.TakeChanged()) {
    if (IsAjax())
      Response += FApplication->Cookies.TakeCookieScript(true);
    else if (FCurrentResponse)
      FApplication->Cookies.AssignTo(FCurrentResponse->CustomHeaders);
  }
  TExtThread::FinishRequest();
}

void TOrvWebSession::Home() {}

}  // namespace orv
