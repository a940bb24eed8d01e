#include "framework/server/Session.h"

#include <sys/stat.h>

#include <algorithm>
#include <chrono>

#include "extbridge/core/JSEncoding.h"
#include "framework/server/Application.h"
#include "framework/server/Logger.h"
#include "framework/server/MainModule.h"
#include "framework/server/OrvExtServer.h"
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

// The session's name-lookup lists hold each component once, in the order they came.
void AddOnce(std::vector<TComponent*>& list, TComponent* component) {
  if (component && std::find(list.begin(), list.end(), component) == list.end()) list.push_back(component);
}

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
  FMainFormClass = module.MainFormClass;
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
  {
    // Whatever is still listed goes from the lists too, however the freeing ends.
    struct ClearLists {
      TOrvWebSession& session;
      ~ClearLists() {
        session.FDataModules.clear();
        session.FSessionForms.clear();
      }
    } clearLists{*this};
    // The application object first: its forms leave the main module's list as they go.
    FApplication.reset();
    FMainModule.reset();
  }
  DeleteSessionCacheFolder();
}

void TOrvWebSession::AddDataModule(TComponent* module) { AddOnce(FDataModules, module); }

bool TOrvWebSession::RemoveDataModule(TComponent* module) { return std::erase(FDataModules, module) > 0; }

void TOrvWebSession::AddSessionForm(TComponent* form) { AddOnce(FSessionForms, form); }

bool TOrvWebSession::RemoveSessionForm(TComponent* form) { return std::erase(FSessionForms, form) > 0; }

void TOrvWebSession::DeleteSessionCacheFolder() { FModule.EmptyCacheFolder(FCacheFolder, true); }

// ---- the request turn -----------------------------------------------------------------

bool TOrvWebSession::IsTerminated() const {
  return FTerminated || (FMainModule && FMainModule->Closed());
}

void TOrvWebSession::Dropped() {
  FTerminated = true;
  {
    std::lock_guard<std::mutex> guard(FWakeLock);
    FWoken = true;
  }
  FWakeUp.notify_all();
}

int TOrvWebSession::ReadSequenceNumber(const TExtRequest& request) {
  const std::string& text = request.UnparsedParams;
  std::size_t start = 0;
  while (start <= text.size()) {
    std::size_t end = text.find('&', start);
    if (end == std::string::npos) end = text.size();
    const std::string_view part(text.data() + start, end - start);
    const std::size_t eq = part.find('=');
    if (eq != std::string_view::npos && SameText(part.substr(0, eq), "_seq_")) {
      const std::string_view value = part.substr(eq + 1);
      if (value.empty() || value.size() > 8) return -1;
      std::uint32_t n = 0;
      for (char c : value) {
        int digit;
        if (c >= '0' && c <= '9') digit = c - '0';
        else if (c >= 'a' && c <= 'f') digit = c - 'a' + 10;
        else if (c >= 'A' && c <= 'F') digit = c - 'A' + 10;
        else return -1;
        n = n * 16 + static_cast<std::uint32_t>(digit);
      }
      return static_cast<std::int32_t>(n);
    }
    start = end + 1;
  }
  return -1;
}

void TOrvWebSession::HandleRequest(TExtRequest& request, TExtResponse& response) {
  if (FModule.Terminating()) return;
  if (FTerminated) {
    ExpireIn(2);  // an ended session answers nothing; it goes 2 seconds after its last call
    return;
  }
  ProcessSessionRequest(request, response);
}

void TOrvWebSession::ProcessSessionRequest(TExtRequest& request, TExtResponse& response) {
  FModule.WaitForRequestSlot();
  FModule.Stats().UpdateStats(TOrvWebServerStats::kRequests, 1);
  // Compression, the request count and the byte count complete however the turn ends.
  struct Finally {
    TOrvWebSession& session;
    TExtRequest& request;
    TExtResponse& response;
    ~Finally() {
      try {
        session.FModule.CompressReply(request, response);
      } catch (const std::exception& e) {
        session.FModule.LogException(e);  // the reply then goes out uncompressed
      }
      session.FModule.Stats().UpdateStats(TOrvWebServerStats::kRequests, -1);
      session.FModule.CountReplySent(response);
    }
  } finally{*this, request, response};

  const auto t0 = std::chrono::steady_clock::now();
  ++FWaitingRequests;
  bool run = false;
  while (!run) {
    bool leave = false;
    {
      std::unique_lock<std::mutex> turn(FRequestLock);
      if (FTerminated || FModule.Terminating()) {
        run = leave = true;
      } else {
        const int seq = ReadSequenceNumber(request);
        run = seq == -1 || seq <= FLastSequence + 1;
        if (!run) {
          const auto elapsed = std::chrono::steady_clock::now() - t0;
          run = (elapsed > FModule.RequestWaits.SoleRequest && FWaitingRequests == 1) ||
                elapsed > std::chrono::milliseconds(FAjaxTimeout);
        }
        if (run) {
          // The last number never goes down; it moves even when the turn raises.
          struct TurnEnd {
            TOrvWebSession& session;
            int seq;
            ~TurnEnd() {
              if (seq != -1 && session.FLastSequence < seq) session.FLastSequence = seq;
              session.ClearThreadContext();
            }
          } turnEnd{*this, seq};
          try {
            RunTurn(request, response);
          } catch (...) {
            --FWaitingRequests;
            throw;
          }
        }
      }
    }
    if (run) {
      --FWaitingRequests;
    } else {
      // The lock is free meanwhile, so the request we wait for can run.
      std::unique_lock<std::mutex> wake(FWakeLock);
      FWakeUp.wait_for(wake, FModule.RequestWaits.Retry, [this] { return FWoken; });
      FWoken = false;  // auto-reset
    }
    if (leave) break;
  }
}

void TOrvWebSession::RunTurn(TExtRequest& request, TExtResponse& response) {
  FCurrentRequest = &request;
  FCurrentResponse = &response;
  const std::string contentType = TExtRequest::Find(request.RawHeaders, "Content-Type");
  FIsUpload = LowerCase(contentType).find("multipart/form-data") != std::string::npos;
  SetOrvServerInstance(&FModule);
  SetupRequestContext(request);
  LoadApplicationParams(request);
  TExtThread::HandleRequest(request, response);
}

void TOrvWebSession::SetupRequestContext(const TExtRequest& request) {
  tSession = this;
  if (!FApplication) {
    FApplication = std::make_unique<TOrvWebApplication>(nullptr);
    FApplication->Session = this;
    FApplication->RemoteIP = RemoteIP();
    FApplication->Cookies.AssignFrom(request.Cookies);
    SetOrvApplication(FApplication.get());
    std::string themeName;
    if (IsMonitor) {
      themeName = "default";
    } else {
      if (!FModule.MainModuleClass) throw Exception("OrvServerInstance.MainModuleClass=nil!!!");
      FMainModule = FModule.MainModuleClass(nullptr, FApplication.get());
      FApplication->MainModule = FMainModule.get();
      themeName = FMainModule->Theme();
    }
    if (!IsMonitor && FModule.ServerLimits.SessionRestrict == srOnePerPC)
      FApplication->Cookies.PutCookie(std::string(texts::kSessionCookie), SessionID());
    // "default" and a theme without its style sheet below the Ext root mean none.
    struct stat st {};
    Theme = SameText(themeName, "default") ||
                    ::stat((FModule.ExtRootPath() + "resources/css/ext-all-" + themeName + ".css").c_str(),
                           &st) != 0
                ? ""
                : themeName;
  } else {
    FApplication->Cookies.AssignFrom(request.Cookies);
  }
  SetOrvApplication(FApplication.get());
}

void TOrvWebSession::LoadApplicationParams(const TExtRequest& request) {
  if (request.Document != "/" || request.UnparsedParams.empty() || !FApplication) return;
  // Decoded before it is split, so an encoded "&" inside a value splits it too; markers
  // never come from a client.
  const std::string text = StripMarkers(PercentDecode(request.UnparsedParams));
  FApplication->Params.Clear();
  std::size_t start = 0;
  while (start <= text.size()) {
    std::size_t end = text.find('&', start);
    if (end == std::string::npos) end = text.size();
    if (end > start) FApplication->Params.Add(text.substr(start, end - start));
    start = end + 1;
  }
}

void TOrvWebSession::ClearThreadContext() {
  SetOrvApplication(nullptr);
  tSession = nullptr;
  SetCurrentSession(nullptr);
}

bool TOrvWebSession::PrepareRequest() {
  FErrorFlag = false;
  FDataRequest = false;  // only an event of this request may make it a data request
  SetOrvApplication(FApplication.get());
  tSession = this;
  const bool go = TExtThread::PrepareRequest();
  if (FApplication) FApplication->Cookies.AjaxFlag = IsAjax();
  return go;
}

void TOrvWebSession::Home() {
  try {
    if (!FApplication || (FMainModule && FMainModule->GetMainForm())) {
      // A reload of a live session starts it over: new application object, new main module.
      ReleaseSessionModules();
      SetupRequestContext(*FCurrentRequest);
    }
    if (!FMainFormClass || !FMainModule) return;
    TComponent* form = FMainFormClass->Create(FApplication.get());
    FMainModule->AddForm(form);
  } catch (const std::exception& e) {
    ReportError(&e, e.what(), "Home", "");
  }
}

void TOrvWebSession::HandleEvent() {
  if (FMainModule && !FMainModule->GetMainForm()) {
    // The main form was closed: the session ends with this request.
    FEndMessage = FModule.ServerMessages.InvalidSessionMessage;
    FEndTemplate = FModule.ServerMessages.ExceptionTemplate;
    FTerminated = true;
    return;
  }
  FDataRequest = false;
  const std::string evt = GetQuery("Evt");
  if (evt.empty()) {
    TExtThread::HandleEvent();
    return;
  }
  static constexpr std::string_view kDroppable[] = {"hide",     "close",      "beforeclose",
                                                    "timer",    "move",       "resize",
                                                    "deactivate", "maximize", "activate"};
  const bool droppable =
      std::find(std::begin(kDroppable), std::end(kDroppable), evt) != std::end(kDroppable);
  // Late events of an object already gone (a window closing) are dropped without a reply.
  if (FindObject(GetQuery("Obj")) || (!droppable && GetQuery("_a_") != "1")) {
    FDataRequest = SameText(evt, "data");
    TExtThread::HandleEvent();
  }
}

void TOrvWebSession::ReportError(const std::exception* e, const std::string& msg,
                                 const std::string&, const std::string&) {
  if (e && dynamic_cast<const EAbort*>(e)) return;
  std::string text;
  if (FModule.FireOnException(FMainModule.get(), e, text)) return;
  FErrorFlag = true;
  const std::string message = AppendCharIfMissing(text.empty() ? msg : text, '.');
  Response = "try{" + Response + "}finally{alert(" + ToJSLiteral(StripMarkers(message)) + ");}";
}

void TOrvWebSession::FinishRequest() {
  std::string cookieScript;
  if (IsTerminated()) {
    FTerminated = true;
    if (FApplication) {
      if (FModule.ServerLimits.SessionRestrict == srOnePerPC)
        FApplication->Cookies.PutCookie(std::string(texts::kSessionCookie), "");
      cookieScript = FApplication->Cookies.TakeCookieScript(true);
    }
    struct Expire {
      TOrvWebSession& session;
      ~Expire() { session.ExpireIn(2); }
    } expire{*this};
    ReleaseSessionModules();
    if (!FErrorFlag)
      Response = EndPageScript(FCustomEndMessage.empty() ? FEndMessage : FCustomEndMessage,
                               RestartUrl(FRequestHost, FScriptName), cookieScript, &FEndTemplate,
                               true);
  } else if (!FDataRequest && FApplication) {
    try {
      FApplication->FlushForms();
    } catch (const std::exception& e) {
      ReportError(&e, e.what(), "FlushForms", "");
    }
  }
  if (!IsAjax()) {
    SetCustomJS("orvVars._extVer=" + ToJSLiteral(FModule.ExtJSVersion.substr(0, 5)) + ";");
    SetCustomJS("_S_ID=" + ToJSLiteral("_S_ID=" + SessionID()) + ";");
    if (FModule.AjaxTimeout != 30000)
      SetCustomJS("Ext.Ajax.timeout=" + std::to_string(FModule.AjaxTimeout) + ";");
  }
  if (FApplication && FApplication->Cookies.TakeChanged()) {
    if (IsAjax())
      AppendStatement(FApplication->Cookies.TakeCookieScript(true));
    else if (FCurrentResponse)
      FApplication->Cookies.AssignTo(FCurrentResponse->CustomHeaders);
  }
  TExtThread::FinishRequest();
}

void TOrvWebSession::AppendStatement(const std::string& text) {
  std::string s = Trim(text);
  if (s.empty()) return;
  if (s.back() != ';' && s.back() != '/') s += ';';
  Response += s;
}

void TOrvWebSession::InsertAfterMarker(const std::string& name, const std::string& text) {
  const std::size_t at = Response.find("/*" + name + "*/");
  if (at == std::string::npos) return;
  const std::size_t insert = Response.find("/*[" + name + "]*/", at);
  if (insert == std::string::npos) return;
  Response.insert(insert, text);
}

}  // namespace orv
