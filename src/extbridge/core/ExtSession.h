// TIdExtSession: one browser's HTTP session. Turns each request into a call of a published
// operation (or a static file), keeps the registry of the session's live proxies by
// JavaScript name, offers the request's parameters, headers and cookies to the proxies and
// hands the response text back as the reply.
#pragma once

#include <atomic>
#include <chrono>
#include <memory>
#include <mutex>
#include <string>
#include <string_view>
#include <vector>

#include "extbridge/core/ExtObject.h"
#include "extbridge/core/HttpExchange.h"

namespace orv {

class TIdExtSessionList;
class TIdExtApplication;

struct TPublishedMethod {
  std::string_view Name;
  TExtProcedure Method;
};

class TIdExtSession {
 public:
  // CreateInitialized: the owning list (not owned), the session id and remote address.
  TIdExtSession(TIdExtSessionList* owner, std::string sessionID, std::string remoteIP);
  virtual ~TIdExtSession();
  TIdExtSession(const TIdExtSession&) = delete;
  TIdExtSession& operator=(const TIdExtSession&) = delete;

  // The session operations reachable by URL; a derived class appends its own after its
  // base's.
  virtual void ListPublished(std::vector<TPublishedMethod>& out) const;
  // The published name of `method`, empty when it is not published.
  std::string PublishedName(TExtProcedure method) const;

  virtual void HandleRequest(TExtRequest& request, TExtResponse& response);
  virtual bool PrepareRequest() { return true; }
  virtual void FinishRequest() {}
  virtual void ReportError(const std::exception* e, const std::string& msg,
                           const std::string& method, const std::string& params);
  virtual void ReportMissingMethod();
  virtual void SetPaths() = 0;
  virtual void Home() = 0;
  void Logout();

  // Registry of live proxies. Names are stored without their U+0004 brackets; lookups
  // ignore case. A row may keep a name with no object.
  void AddToGarbage(const std::string& name, TExtObject* obj,
                    std::unique_ptr<TExtObject> owned = nullptr);
  std::unique_ptr<TExtObject> DeleteFromGarbage(TExtObject* obj, bool keepReference);
  void DeleteFromGarbage(const std::string& name);
  TExtObject* FindObject(const std::string& name) const;
  bool ExistsReference(const std::string& name) const;
  // Hands the registry's ownership of `obj` to the caller; the row still finds it.
  std::unique_ptr<TExtObject> TakeOwnership(TExtObject* obj);

  // The current request.
  std::string GetQuery(const std::string& paramName) const;
  std::string GetRequestHeader(const std::string& headerName) const;
  std::string GetCookie(const std::string& cookieName) const;
  std::string MethodURI(const std::string& methodName) const;
  std::string MethodURI(TExtProcedure method) const;
  bool ServeStaticFile();

  const std::string& SessionID() const { return FSessionID; }
  const std::string& RemoteIP() const { return FRemoteIP; }
  TIdExtSessionList* OwnerList() const { return FOwner; }
  // The server's own web root (never a client-sent header); the owner list's, or the
  // program folder.
  virtual std::string WebRoot() const;

  // Guards one request at a time in the bridge's default dispatch; the framework serialises
  // a session's requests with its own turn-taking instead.
  std::mutex RequestLock;
  // Steady-clock milliseconds of the last request; 0 makes the session stale at once.
  std::atomic<std::int64_t> LastTimeStamp{0};

  TExtRequest* FCurrentRequest = nullptr;    // not owned
  TExtResponse* FCurrentResponse = nullptr;  // not owned
  bool FNewThread = false;
  std::vector<std::string> FParams;  // raw name=value lines of the current request
  bool FIsUpload = false;
  bool FIsAjax = false;
  std::string Response;

 private:
  struct Row {
    std::string Name;
    TExtObject* Object = nullptr;       // the proxy found under Name (not owning)
    std::unique_ptr<TExtObject> Owned;  // set while the registry owns that proxy
  };
  // Index of the row named `key` (markers removed), or of the place it would go.
  std::size_t LowerBound(const std::string& key) const;
  std::size_t RowOf(const TExtObject* obj) const;

  TIdExtSessionList* FOwner;
  std::string FSessionID;
  std::string FRemoteIP;
  std::vector<Row> FGarbageCollector;  // sorted by name, case-insensitively
  std::vector<std::unique_ptr<TExtObject>> FDetached;  // owned proxies whose row was reused
};

// The thread's current session and web application (not owned).
TIdExtSession* GetCurrentSession();
void SetCurrentSession(TIdExtSession* session);
TIdExtApplication* GetCurrentExtApplication();
void SetCurrentExtApplication(TIdExtApplication* application);

// Milliseconds of the steady clock, the session time stamps' unit.
std::int64_t SessionClockMS();

}  // namespace orv
