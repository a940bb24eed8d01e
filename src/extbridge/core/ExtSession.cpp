#include "extbridge/core/ExtSession.h"

#include <algorithm>
#include <fstream>
#include <sys/stat.h>

#include "extbridge/core/BridgeTexts.h"
#include "extbridge/core/ExtHTTPServer.h"
#include "extbridge/core/JSEncoding.h"
#include "extbridge/core/StaticFiles.h"
#include "platform/runtime/Paths.h"
#include "platform/text/Text.h"
#include "platform/web/UrlCoding.h"

namespace orv {
namespace {

thread_local TIdExtSession* tCurrentSession = nullptr;
thread_local TIdExtApplication* tCurrentApplication = nullptr;

std::string WithoutBrackets(const std::string& name) {
  std::string s;
  s.reserve(name.size());
  for (char c : name)
    if (c != kNameBracket) s += c;
  return s;
}

int CompareNoCase(const std::string& a, const std::string& b) {
  std::string la = LowerCase(a), lb = LowerCase(b);
  return la.compare(lb);
}

std::vector<std::string> SplitAtAmpersand(const std::string& text) {
  std::vector<std::string> out;
  if (text.empty()) return out;
  std::size_t start = 0;
  for (;;) {
    std::size_t amp = text.find('&', start);
    out.push_back(text.substr(start, amp - start));
    if (amp == std::string::npos) break;
    start = amp + 1;
  }
  return out;
}

// Makes a session current for a while (its destruction, for instance) and restores the
// previous one.
class CurrentSessionScope {
 public:
  explicit CurrentSessionScope(TIdExtSession* s) : saved_(GetCurrentSession()) {
    SetCurrentSession(s);
  }
  ~CurrentSessionScope() { SetCurrentSession(saved_); }

 private:
  TIdExtSession* saved_;
};

}  // namespace

TIdExtSession* GetCurrentSession() { return tCurrentSession; }
void SetCurrentSession(TIdExtSession* session) { tCurrentSession = session; }
TIdExtApplication* GetCurrentExtApplication() { return tCurrentApplication; }
void SetCurrentExtApplication(TIdExtApplication* application) {
  tCurrentApplication = application;
}

std::int64_t SessionClockMS() {
  return std::chrono::duration_cast<std::chrono::milliseconds>(
             std::chrono::steady_clock::now().time_since_epoch())
      .count();
}

std::string TExtRequest::Find(const THeaderList& headers, const std::string& name) {
  for (const auto& [n, v] : headers)
    if (SameText(n, name)) return v;
  return {};
}

TIdExtSession::TIdExtSession(TIdExtSessionList* owner, std::string sessionID,
                             std::string remoteIP)
    : LastTimeStamp(SessionClockMS()),
      FOwner(owner),
      FSessionID(std::move(sessionID)),
      FRemoteIP(std::move(remoteIP)) {}

TIdExtSession::~TIdExtSession() {
  // Frees the proxies the registry still owns, last row first. A proxy may free others as
  // it goes, which removes their rows, so the place is re-checked after every free.
  CurrentSessionScope scope(this);
  std::size_t i = FGarbageCollector.size();
  while (i > 0) {
    --i;
    if (!FGarbageCollector[i].Owned) continue;
    std::unique_ptr<TExtObject> owned = std::move(FGarbageCollector[i].Owned);
    owned.reset();
    i = std::min(i, FGarbageCollector.size());
  }
  FDetached.clear();
  // Proxies owned elsewhere outlive the registry: they must not report back to it.
  for (auto& row : FGarbageCollector)
    if (row.Object) row.Object->FRegisteredIn = nullptr;
  FGarbageCollector.clear();
}

void TIdExtSession::ListPublished(std::vector<TPublishedMethod>& out) const {
  out.push_back({"Home", &TIdExtSession::Home});
  out.push_back({"Logout", &TIdExtSession::Logout});
}

std::string TIdExtSession::PublishedName(TExtProcedure method) const {
  std::vector<TPublishedMethod> methods;
  ListPublished(methods);
  for (const auto& m : methods)
    if (m.Method == method) return std::string(m.Name);
  return {};
}

// ---- registry -----------------------------------------------------------------------

std::size_t TIdExtSession::LowerBound(const std::string& key) const {
  auto it = std::lower_bound(FGarbageCollector.begin(), FGarbageCollector.end(), key,
                             [](const Row& r, const std::string& k) {
                               return CompareNoCase(r.Name, k) < 0;
                             });
  return static_cast<std::size_t>(it - FGarbageCollector.begin());
}

std::size_t TIdExtSession::RowOf(const TExtObject* obj) const {
  for (std::size_t i = 0; i < FGarbageCollector.size(); ++i)
    if (FGarbageCollector[i].Object == obj) return i;
  return FGarbageCollector.size();
}

void TIdExtSession::AddToGarbage(const std::string& name, TExtObject* obj,
                                 std::unique_ptr<TExtObject> owned) {
  std::string key = WithoutBrackets(name);
  std::size_t i = LowerBound(key);
  if (i == FGarbageCollector.size() || CompareNoCase(FGarbageCollector[i].Name, key) != 0)
    FGarbageCollector.insert(FGarbageCollector.begin() + static_cast<std::ptrdiff_t>(i),
                             Row{key, nullptr, nullptr});
  Row& row = FGarbageCollector[i];
  if (row.Object != obj) {
    if (row.Object) row.Object->FRegisteredIn = nullptr;
    // A proxy the row owned stays the session's to free, though its name now means another.
    if (row.Owned) FDetached.push_back(std::move(row.Owned));
    row.Object = obj;
  }
  if (owned) row.Owned = std::move(owned);
  if (obj) obj->FRegisteredIn = this;
}

std::unique_ptr<TExtObject> TIdExtSession::DeleteFromGarbage(TExtObject* obj,
                                                             bool keepReference) {
  std::size_t i = RowOf(obj);
  if (!obj || i == FGarbageCollector.size()) return nullptr;
  std::unique_ptr<TExtObject> owned = std::move(FGarbageCollector[i].Owned);
  obj->FRegisteredIn = nullptr;
  if (keepReference)
    FGarbageCollector[i].Object = nullptr;
  else
    FGarbageCollector.erase(FGarbageCollector.begin() + static_cast<std::ptrdiff_t>(i));
  return owned;
}

void TIdExtSession::DeleteFromGarbage(const std::string& name) {
  std::string key = WithoutBrackets(name);
  std::size_t i = LowerBound(key);
  if (i == FGarbageCollector.size() || CompareNoCase(FGarbageCollector[i].Name, key) != 0)
    return;
  Row& row = FGarbageCollector[i];
  if (row.Object) row.Object->FRegisteredIn = nullptr;
  row.Object = nullptr;
  // A proxy the registry owned is still freed with the session.
  if (row.Owned) FDetached.push_back(std::move(row.Owned));
}

TExtObject* TIdExtSession::FindObject(const std::string& name) const {
  std::string key = WithoutBrackets(name);
  std::size_t i = LowerBound(key);
  if (i == FGarbageCollector.size() || CompareNoCase(FGarbageCollector[i].Name, key) != 0)
    return nullptr;
  return FGarbageCollector[i].Object;
}

bool TIdExtSession::ExistsReference(const std::string& name) const {
  std::string key = WithoutBrackets(name);
  std::size_t i = LowerBound(key);
  return i < FGarbageCollector.size() && CompareNoCase(FGarbageCollector[i].Name, key) == 0;
}

std::unique_ptr<TExtObject> TIdExtSession::TakeOwnership(TExtObject* obj) {
  std::size_t i = RowOf(obj);
  if (!obj || i == FGarbageCollector.size()) return nullptr;
  return std::move(FGarbageCollector[i].Owned);
}

// ---- request --------------------------------------------------------------------------

void TIdExtSession::HandleRequest(TExtRequest& request, TExtResponse& response) {
  SetCurrentSession(this);
  FCurrentRequest = &request;
  FCurrentResponse = &response;
  Response.clear();
  FParams = SplitAtAmpersand(request.UnparsedParams);
  if (PrepareRequest()) {
    std::string path = request.Document;
    if (!path.empty() && path.front() == '/') path.erase(0, 1);
    if (path.empty()) {
      Home();
    } else {
      std::vector<TPublishedMethod> methods;
      ListPublished(methods);
      auto it = std::find_if(methods.begin(), methods.end(),
                             [&](const TPublishedMethod& m) { return SameText(m.Name, path); });
      if (it != methods.end()) {
        try {
          (this->*(it->Method))();
        } catch (const std::exception& e) {
          ReportError(&e, e.what(), path, request.UnparsedParams);
        }
      } else if (!ServeStaticFile()) {
        ReportMissingMethod();
      }
    }
  }
  FinishRequest();
  if (!response.ContentStream && !Response.empty() && response.ResponseNo != 304)
    response.ContentText = Response;
}

void TIdExtSession::ReportError(const std::exception*, const std::string& msg,
                                const std::string& method, const std::string& params) {
  Response = "alert(\"" + EscapeJS(msg, false) + "\\non Method: " + EscapeJS(method, false) +
             "\\nParams: " + EscapeJS(StripMarkers(params), false) + "\");";
}

void TIdExtSession::ReportMissingMethod() {
  std::string path = FCurrentRequest ? FCurrentRequest->Document : "";
  if (!path.empty() && path.front() == '/') path.erase(0, 1);
  Response = "alert(\"Method: '" + EscapeJS(StripMarkers(path), false) + "' not found\");";
}

void TIdExtSession::Logout() {
  Response = std::string(texts::kLogoutReply);
  LastTimeStamp = 0;
}

std::string TIdExtSession::GetQuery(const std::string& paramName) const {
  for (const auto& line : FParams) {
    std::size_t eq = line.find('=');
    std::string name = line.substr(0, eq);
    if (SameText(PercentDecode(name), paramName))
      return eq == std::string::npos ? "" : StripMarkers(PercentDecode(line.substr(eq + 1)));
  }
  return {};
}

std::string TIdExtSession::GetRequestHeader(const std::string& headerName) const {
  if (!FCurrentRequest) return {};
  std::string name = headerName;
  if (name.compare(0, 5, "HTTP_") == 0) name.erase(0, 5);
  std::replace(name.begin(), name.end(), '_', '-');
  std::string value = TExtRequest::Find(FCurrentRequest->RawHeaders, name);
  if (value.empty()) value = TExtRequest::Find(FCurrentRequest->CustomHeaders, name);
  return StripMarkers(value);
}

std::string TIdExtSession::GetCookie(const std::string& cookieName) const {
  if (!FCurrentRequest) return {};
  for (const auto& [n, v] : FCurrentRequest->Cookies)
    if (n == cookieName) return StripMarkers(n + "=" + v);
  return {};
}

std::string TIdExtSession::MethodURI(const std::string& methodName) const {
  std::string name = methodName;
  if (name.empty() || name.front() != '/') name = "/" + name;
  return GetQuery("SCRIPT_NAME") + name;
}

std::string TIdExtSession::MethodURI(TExtProcedure method) const {
  std::string name = PublishedName(method);
  return name.empty() ? "" : MethodURI(name);
}

std::string TIdExtSession::WebRoot() const {
  if (FOwner && FOwner->Owner() && !FOwner->Owner()->WebRoot.empty())
    return FOwner->Owner()->WebRoot;
  return ExeFolder();
}

bool TIdExtSession::ServeStaticFile() {
  if (!FCurrentRequest || !FCurrentResponse) return false;
  TStaticFileRules rules;
  rules.WebRoot = WebRoot();
  if (FOwner && FOwner->Owner()) {
    rules.Aliases = FOwner->Owner()->StaticAliases;
    rules.ProtectedPaths = FOwner->Owner()->ProtectedPaths;
  } else {
    rules.ProtectedPaths = DefaultProtectedPaths();
  }
  std::string file = ResolveStaticFile(rules, FCurrentRequest->Document);
  if (file.empty()) {
    FCurrentResponse->ResponseNo = 404;
    return false;
  }
  if (!FileModifiedSince(file, *FCurrentRequest)) {
    FCurrentResponse->ResponseNo = 304;
    return true;
  }
  auto stream = std::make_unique<std::ifstream>(file, std::ios::binary);
  struct stat st {};
  if (!*stream || ::stat(file.c_str(), &st) != 0) {
    FCurrentResponse->ResponseNo = 404;
    return false;
  }
  FCurrentResponse->ContentStream = std::move(stream);
  FCurrentResponse->ContentLength = st.st_size;
  FCurrentResponse->LastModified = st.st_mtime;
  FCurrentResponse->ContentType = MimeTypeOf(file);
  return true;
}

}  // namespace orv
