#include "framework/server/OrvExtServer.h"

#include <sys/stat.h>

#include <fstream>
#include <thread>

#include "extbridge/core/JSEncoding.h"
#include "extbridge/core/StaticFiles.h"
#include "framework/server/Logger.h"
#include "framework/server/RequestUtils.h"
#include "framework/server/ServerModule.h"
#include "framework/server/ServerTexts.h"
#include "framework/server/Session.h"
#include "framework/server/Sessions.h"
#include "framework/server/TextUtils.h"
#include "platform/text/Text.h"

namespace orv {

namespace {

std::vector<std::string> SplitParams(const std::string& text) {
  std::vector<std::string> out;
  std::size_t start = 0;
  while (start < text.size()) {
    std::size_t amp = text.find('&', start);
    out.push_back(text.substr(start, amp == std::string::npos ? std::string::npos : amp - start));
    if (amp == std::string::npos) break;
    start = amp + 1;
  }
  return out;
}

bool InList(const TStrings& list, const std::string& value) {
  for (const std::string& entry : list.Lines())
    if (SameText(entry, value)) return true;
  return false;
}

}  // namespace

// ---- free helpers -------------------------------------------------------------------

bool IsFileRequest(const TExtRequest& request) {
  const std::string path = StripLeadingSlash(request.Document);
  return !path.empty() && !IsAllLetters(path);
}

bool IsAjaxRequest(const TExtRequest& request) {
  std::string value = TExtRequest::Find(request.RawHeaders, "HTTP-X-REQUESTED-WITH");
  if (value.empty()) value = TExtRequest::Find(request.RawHeaders, "X-REQUESTED-WITH");
  return value == "XMLHttpRequest";
}

std::string StripLeadingSlash(std::string_view text) { return ExcludeLeadingChar(text, '/'); }

std::string RestartUrl(const std::string& host, const std::string& path) {
  const std::string p = ExcludeLeadingChar(ExcludeTrailingChar(path, '/'), '/');
  if (host.empty()) return "/" + p;
  return AppendCharIfMissing("http://" + host, '/') + p;
}

std::string EndPageScript(const std::string& message, const std::string& url,
                          const std::string& prefix, const TStrings* pageTemplate, bool isAjax) {
  std::string text;
  if (pageTemplate) {
    try {
      std::string page;
      for (int i = 0; i < pageTemplate->Count(); ++i) {
        if (i > 0) page += "\r\n";
        page += (*pageTemplate)[i];
      }
      page = ReplaceAllText(page, texts::kMessagePlaceholder, HtmlEscape(message), false);
      page = ReplaceAllText(page, texts::kUrlPlaceholder, HtmlEscape(url), false);
      text = ToJSLiteral(StripMarkers(page));
    } catch (const std::exception& e) {
      text = ToJSLiteral(StripMarkers(e.what()));
    }
  } else {
    text = ToJSLiteral("<html>") + "+" + ToJSLiteral(StripMarkers(HtmlEscape(message))) + "+" +
           ToJSLiteral("</html>");
  }
  return WrapScriptTag(
      prefix + std::string(texts::kEndPageStart) + text + std::string(texts::kEndPageEnd), isAjax);
}

std::string WrapScriptTag(const std::string& text, bool raw) {
  if (raw) return text;
  return std::string(texts::kScriptTagStart) + text + std::string(texts::kScriptTagEnd);
}

// ---- the HTTP front -----------------------------------------------------------------

TOrvExtServer::TOrvExtServer(TOrvWebServerModule& module)
    : TIdExtApplication(module.Title, {}, module.Port, static_cast<std::uint32_t>(module.SessionTimeout),
                        module.ServerLimits.MaxConnections),
      FModule(module) {}

TOrvExtServer::~TOrvExtServer() {
  while (FActiveRequests > 0) std::this_thread::sleep_for(std::chrono::milliseconds(5));
  Server().SetActive(false);
}

void TOrvExtServer::ActivateHttpServer() {
  FActiveRequests = 0;
  TIdExtHTTPServer& server = Server();
  for (const std::string& binding : FModule.Bindings.Lines())
    if (!Trim(binding).empty()) {
      server.BindAddress = Trim(binding);
      break;
    }
  server.SessionState = false;  // the framework finds sessions, never the library
  server.ListenQueue = 50;
  server.WebRoot = FModule.ServerRootPath();
  server.OnCommand = [this](TExtRequest& request, TExtResponse& response) {
    CommandGet(request, response);
  };
  server.OnException = [this](const std::exception& e) { FModule.LogIndyException(e); };
  server.SetActive(true);
}

void TOrvExtServer::CommandGet(TExtRequest& request, TExtResponse& response) {
  if (FModule.Terminating()) {
    response.ResponseNo = 503;  // shutting down: no framework reply
    return;
  }
  ++FActiveRequests;
  std::shared_ptr<TOrvWebSession> session;
  // Ends the session's use and lets it go (a dropped session is freed here) before the
  // request stops counting, so shutdown never frees the module under it.
  struct Finally {
    TOrvExtServer& server;
    std::shared_ptr<TOrvWebSession>& session;
    ~Finally() {
      server.FModule.ClearInUse(session.get());
      session.reset();
      --server.FActiveRequests;
    }
  } finally{*this, session};
  try {
    if (IsFileRequest(request)) {
      FModule.HandleFileRequest(request, response);
      return;
    }
    ParseRequestCookies(request);
    bool handled = false;
    session = FModule.FindOrCreateSession(request, response, handled);
    if (session) session->HandleRequest(request, response);
  } catch (const std::exception& e) {
    FModule.LogSourceException(e, texts::kSourceCommandGet);
    const TStrings& page = dynamic_cast<const EOrvSessionException*>(&e)
                               ? FModule.ServerMessages.InvalidSessionTemplate
                               : FModule.ServerMessages.ExceptionTemplate;
    response.ContentText =
        EndPageScript(e.what(), RestartUrl(TExtRequest::Find(request.RawHeaders, "Host"), ""), "",
                      &page, IsAjaxRequest(request));
  }
}

// ---- request entry of the module ----------------------------------------------------

std::shared_ptr<TOrvWebSession> TOrvWebServerModule::FindOrCreateSession(TExtRequest& request,
                                                                         TExtResponse& response,
                                                                         bool& handled) {
  if (InList(BlockedIPList, request.RemoteIP)) {
    response.ResponseNo = 401;
    response.ContentText = "<html>" +
                           ReplaceAllText(texts::kAccessDenied, "%s", HtmlEscape(request.RemoteIP), false) +
                           "</html>";
    handled = true;
    return nullptr;
  }
  handled = false;
  if (IsFileRequest(request)) {
    HandleFileRequest(request, response);
    handled = true;
    return nullptr;
  }
  CountRequestReceived(request);
  SetOrvServerInstance(this);
  SetCurrentExtApplication(FServer.get());
  const std::vector<std::string> params = SplitParams(request.UnparsedParams);
  const std::string host = TExtRequest::Find(request.RawHeaders, "Host");
  const std::string scriptName = ParamValue(params, "SCRIPT_NAME");
  response.ContentType = "text/html; charset=" + CharSet;
  const std::string id = SessionIdFromParams(params);

  TOrvWebSessions& sessions = FSessionManager->Sessions();
  std::shared_ptr<TOrvWebSession> session;
  if (!id.empty()) session = sessions.GetSession(id, AllowMultiIP ? "" : request.RemoteIP);
  if (!session) {
    std::string path = StripLeadingSlash(request.Document);
    const bool monitor = SameText(path, "server") && AllowWebMonitor;
    if (monitor) {
      request.Document.clear();
      path.clear();
    }
    if (!path.empty()) throw EOrvSessionException(ServerMessages.InvalidSessionMessage);
    CheckSessionLimits();
    if (!monitor) {
      if (ServerLimits.SessionRestrict == srOnePerIP) sessions.DeleteByRemoteIP(request.RemoteIP);
      if (ServerLimits.SessionRestrict == srOnePerPC) DropSessionOfCookie(request);
    }
    session = sessions.CreateUniqueSession(request.RemoteIP, [&](TOrvWebSession& s) {
      s.SetScriptName(scriptName);
      s.SetRequestHost(host);
      s.IsMonitor = monitor;
    });
  }
  handled = true;
  return session;
}

void TOrvWebServerModule::CheckSessionLimits() {
  FResources.SampleInternalMemory();
  FResources.SampleProcessMemory();
  std::lock_guard<std::mutex> guard(FModuleLock);
  if (ServerLimits.MaxSessions > 0 && FStats.CurrentSessions() >= ServerLimits.MaxSessions)
    throw Exception(std::string(texts::kTooManySessions));
}

void TOrvWebServerModule::DropSessionOfCookie(const TExtRequest& request) {
  for (const auto& [name, value] : request.Cookies)
    if (name == texts::kSessionCookie && !value.empty()) {
      FSessionManager->Sessions().DeleteById(value);
      return;
    }
}

void TOrvWebServerModule::ClearInUse(TOrvWebSession* session) {
  if (session && FSessionManager) FSessionManager->Sessions().ReleaseSession(session);
}

}  // namespace orv
