// The bridge's HTTP server: sessions of a configurable class, one thread per connection
// (bounded by MaxConnections), the session list with its purge of stale sessions, and the
// web application object that owns the server. The HTTP library stays inside the .cpp.
#pragma once

#include <condition_variable>
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <utility>
#include <vector>

#include "extbridge/core/ExtSession.h"

namespace orv {

class TIdExtHTTPServer;

// The session class: makes a session for the list, with its id and the remote address.
using TIdExtSessionClass = std::function<std::unique_ptr<TIdExtSession>(
    TIdExtSessionList* owner, const std::string& sessionID, const std::string& remoteIP)>;

// The service's own files, never served: "config.ini", "debuglog.txt" wherever they are,
// and the log folder beside the program.
std::vector<std::string> DefaultProtectedPaths();

class TIdExtSessionList {
 public:
  explicit TIdExtSessionList(TIdExtHTTPServer* owner) : FOwner(owner) {}
  ~TIdExtSessionList();

  std::shared_ptr<TIdExtSession> CreateSession(const std::string& remoteIP,
                                               const std::string& sessionID);
  // The live session of that id (its time stamp refreshed); null when there is none.
  std::shared_ptr<TIdExtSession> Find(const std::string& sessionID);
  // Drops sessions idle longer than `timeoutMS` (0: never), and those logged out.
  void PurgeStale(std::int64_t timeoutMS);
  void Clear();
  std::size_t Count() const;
  TIdExtHTTPServer* Owner() const { return FOwner; }

 private:
  TIdExtHTTPServer* FOwner;  // not owned
  // Guards FSessions: connection threads and the purge thread look sessions up and drop
  // them. A session in use is kept alive by its request's shared_ptr after it is dropped.
  mutable std::mutex FLock;
  std::map<std::string, std::shared_ptr<TIdExtSession>> FSessions;
};

class TIdExtApplication;

class TIdExtHTTPServer {
 public:
  explicit TIdExtHTTPServer(TIdExtSessionClass sessionClass);
  ~TIdExtHTTPServer();
  TIdExtHTTPServer(const TIdExtHTTPServer&) = delete;
  TIdExtHTTPServer& operator=(const TIdExtHTTPServer&) = delete;

  // Settings; change them only while the server is not active.
  std::string BindAddress = "0.0.0.0";
  std::uint16_t DefaultPort = 80;  // 0 picks a free port
  int MaxConnections = 0;          // 0: unbounded
  std::uint32_t SessionTimeout = 0;  // milliseconds; 0: sessions never go stale
  std::string ServerSoftware;
  bool SessionState = true;
  bool AutoStartSession = true;
  std::string WebRoot;  // empty: the program folder
  std::vector<std::pair<std::string, std::string>> StaticAliases;
  std::vector<std::string> ProtectedPaths = DefaultProtectedPaths();
  TIdExtApplication* Application = nullptr;  // not owned; made current on every connection
  int ListenQueue = 0;  // 0: the system's maximum
  // The command handler; the default finds the request's session and calls HandleRequest.
  std::function<void(TExtRequest&, TExtResponse&)> OnCommand;
  // Told of every exception that leaves the command handler, before the 500 reply is sent.
  std::function<void(const std::exception&)> OnException;

  void SetActive(bool active);
  bool Active() const;
  // The port the server listens on (the chosen one when DefaultPort is 0).
  std::uint16_t BoundPort() const;
  TIdExtSessionList& SessionList() { return FSessionList; }

  // The default dispatch: the session named by the request's session cookie, or a new one,
  // serving one request at a time.
  void DispatchToSession(TExtRequest& request, TExtResponse& response);

  static constexpr const char* kSessionCookie = "IDHTTPSESSIONID";

 private:
  friend class TIdExtSessionList;
  struct Impl;

  TIdExtSessionClass FExtSessionClass;
  TIdExtSessionList FSessionList;
  std::unique_ptr<Impl> FImpl;
};

class TIdExtApplication {
 public:
  TIdExtApplication(std::string title, TIdExtSessionClass sessionClass, std::uint16_t port,
                    std::uint32_t maxIdleMS, int maxConns);
  virtual ~TIdExtApplication();

  // Starts the server and waits until Terminate.
  void Run();
  void Terminate();
  TIdExtHTTPServer& Server() { return *FServer; }

  std::string Title;
  std::string FIcon;

 private:
  std::unique_ptr<TIdExtHTTPServer> FServer;
  // Guards FTerminated, the signal that ends Run.
  std::mutex FRunLock;
  std::condition_variable FRunDone;
  bool FTerminated = false;
};

}  // namespace orv
