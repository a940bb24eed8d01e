// TOrvWebSession: the framework's session of one browser. The session list makes it and
// holds it by shared ownership; a request that found it holds it too, so it is freed only
// when neither does. Its requests take turns on its request lock.
#pragma once

#include <atomic>
#include <memory>
#include <mutex>
#include <string>

#include "extbridge/core/ExtHTTPServer.h"
#include "extbridge/core/ExtThread.h"
#include "platform/runtime/Exception.h"
#include "platform/text/Strings.h"

namespace orv {

class TOrvWebSessions;
class TOrvWebServerModule;
class TOrvWebApplication;

// A request named a session that does not exist.
ORV_DECLARE_EXCEPTION(EOrvSessionException, Exception);

class TOrvWebSession : public TExtThread {
 public:
  // CreateInitialized: made by the session list with a reserved id.
  TOrvWebSession(TOrvWebSessions* owner, TOrvWebServerModule& module, std::string remoteIP,
                 std::string sessionID);
  ~TOrvWebSession() override;

  // Only a path of safe characters starting with one "/" is taken; anything else is
  // ignored, as the value comes from the client.
  void SetScriptName(const std::string& name);
  const std::string& ScriptName() const { return FScriptName; }
  std::string GetBasePath() const { return FBasePath; }
  void SetRequestHost(const std::string& host) { FRequestHost = host; }
  const std::string& RequestHost() const { return FRequestHost; }

  bool IsTerminated() const { return FTerminated; }
  // Ends the session after the current request; a non-empty message replaces the end text.
  void SetEndMessage(const std::string& message);
  // The purge finds the session stale `seconds` from now.
  void ExpireIn(int seconds);
  void ReleaseSessionModules();
  void DeleteSessionCacheFolder();
  // The session's cache folder: the module cache folder + id + "/".
  const std::string& CacheFolder() const { return FCacheFolder; }
  TOrvWebApplication* Application() const { return FApplication.get(); }
  TOrvWebServerModule& Module() const { return FModule; }

  // One request turn, holding the session's request lock: the thread's context, the
  // application object on the first request, the request's cookies, then the bridge's
  // dispatch. An ended session answers nothing.
  void HandleRequest(TExtRequest& request, TExtResponse& response) override;
  bool PrepareRequest() override;
  void FinishRequest() override;
  void Home() override;
  void SetPaths() override;
  std::string WebRoot() const override;

  bool IsMonitor = false;
  std::atomic<bool> FTerminated{false};
  std::string FCustomEndMessage;  // set by TerminateSession / SetEndMessage
  std::string FEndMessage;
  TStrings FEndTemplate;
  int FAjaxTimeout = 0;
  std::string FUnavailableMessage, FLoadingMessage;
  bool FShowAjaxErrors = true;
  int FLastSequence = -1;

 private:
  friend class TOrvWebSessions;
  void CreateApplication(const TExtRequest& request);

  TOrvWebServerModule& FModule;
  TOrvWebSessions* FOwnerList;  // not owned: the list owns us (with the requests using us)
  std::string FScriptName, FBasePath, FRequestHost;
  std::string FCacheFolder;
  std::unique_ptr<TOrvWebApplication> FApplication;
  // Requests that looked the session up and have not yet finished; changed only under the
  // session list's lock, so the purge never frees a session a request is about to enter.
  int FInUse = 0;
  // One request of the session at a time.
  std::mutex FRequestLock;
};

// The thread's current framework session (not owned).
TOrvWebSession* CurrentSession();
void SetCurrentOrvSession(TOrvWebSession* session);

}  // namespace orv
