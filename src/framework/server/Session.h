// TOrvWebSession: the framework's session of one browser. The session list makes it and
// holds it by shared ownership; a request that found it holds it too, so it is freed only
// when neither does. Its requests take turns on its request lock.
#pragma once

#include <atomic>
#include <condition_variable>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "extbridge/core/ExtHTTPServer.h"
#include "extbridge/core/ExtThread.h"
#include "platform/runtime/Exception.h"
#include "platform/text/Strings.h"

namespace orv {

class TOrvWebSessions;
class TOrvWebServerModule;
class TOrvWebApplication;
class TOrvWebMainModule;
class TComponent;
class ClassInfo;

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

  // The terminated flag, or the main module's closed flag (its main form was removed).
  bool IsTerminated() const;
  // Ends the session after the current request; a non-empty message replaces the end text.
  void SetEndMessage(const std::string& message);
  // The purge finds the session stale `seconds` from now.
  void ExpireIn(int seconds);
  // Frees the application object (with the forms) and the main module, then the cache folder.
  void ReleaseSessionModules();
  void DeleteSessionCacheFolder();
  // The session's cache folder: the module cache folder + id + "/".
  const std::string& CacheFolder() const { return FCacheFolder; }
  TOrvWebApplication* Application() const { return FApplication.get(); }
  TOrvWebMainModule* MainModule() const { return FMainModule.get(); }
  const ClassInfo* MainFormClass() const { return FMainFormClass; }
  TOrvWebServerModule& Module() const { return FModule; }

  // The session's data modules (the module hooks list those made while the session is
  // current) and forms (each adds itself when made in the session). Not owned: each leaves
  // as it is freed, and the lists are cleared when the session's modules are released.
  // Used only by the thread holding the session's request turn, or releasing the session.
  void AddDataModule(TComponent* module);
  // Whether the module was listed.
  bool RemoveDataModule(TComponent* module);
  const std::vector<TComponent*>& DataModules() const { return FDataModules; }
  void AddSessionForm(TComponent* form);
  bool RemoveSessionForm(TComponent* form);
  const std::vector<TComponent*>& SessionForms() const { return FSessionForms; }

  // One request of the session: requests take turns on the request lock in the order of
  // their "_seq_" numbers; an ended session, or a module shutting down, answers nothing.
  void HandleRequest(TExtRequest& request, TExtResponse& response) override;
  bool PrepareRequest() override;
  void FinishRequest() override;
  void ReportError(const std::exception* e, const std::string& msg, const std::string& method,
                   const std::string& params) override;
  void Home() override;
  void HandleEvent() override;
  void SetPaths() override;
  std::string WebRoot() const override;

  // Reply helpers of the controls.
  void ReplaceReply(const std::string& text) { Response = text; }
  // Trimmed; ";" added unless it ends with ";" or "/"; nothing for an empty text.
  void AppendStatement(const std::string& text);
  // Inserts `text` before the first "/*[name]*/" at or after "/*name*/".
  void InsertAfterMarker(const std::string& name, const std::string& text);

  // The "_seq_" value of a request as a hexadecimal number; -1 when missing or malformed.
  static int ReadSequenceNumber(const TExtRequest& request);
  int LastSequence() const { return FLastSequence; }
  // The session's requests inside their turn-taking, running or waiting.
  int WaitingRequests() const { return FWaitingRequests; }
  // The list dropped the session: waiting requests give up at once.
  void Dropped();

  bool IsMonitor = false;
  std::atomic<bool> FTerminated{false};
  std::string FCustomEndMessage;  // set by TerminateSession / SetEndMessage
  std::string FEndMessage;
  TStrings FEndTemplate;
  int FAjaxTimeout = 0;
  std::string FUnavailableMessage, FLoadingMessage;
  bool FShowAjaxErrors = true;
  bool FErrorFlag = false;      // a handler's error was reported in the current reply
  bool FDataRequest = false;    // the current event is a data request of a bound control

 private:
  friend class TOrvWebSessions;
  void ProcessSessionRequest(TExtRequest& request, TExtResponse& response);
  // The turn itself, holding the request lock.
  void RunTurn(TExtRequest& request, TExtResponse& response);
  void SetupRequestContext(const TExtRequest& request);
  void LoadApplicationParams(const TExtRequest& request);
  void ClearThreadContext();

  TOrvWebServerModule& FModule;
  TOrvWebSessions* FOwnerList;  // not owned: the list owns us (with the requests using us)
  std::string FScriptName, FBasePath, FRequestHost;
  std::string FCacheFolder;
  std::unique_ptr<TOrvWebApplication> FApplication;
  std::unique_ptr<TOrvWebMainModule> FMainModule;  // freed after the application object
  const ClassInfo* FMainFormClass = nullptr;
  std::vector<TComponent*> FDataModules;   // not owned; see DataModules()
  std::vector<TComponent*> FSessionForms;  // not owned; see SessionForms()
  // The highest "_seq_" run so far; written under FRequestLock, read by waiting requests
  // under it too (atomic only so that observers outside a turn may read it).
  std::atomic<int> FLastSequence{-1};
  std::atomic<int> FWaitingRequests{0};  // requests inside ProcessSessionRequest
  // Requests that looked the session up and have not yet finished; changed only under the
  // session list's lock, so the purge never frees a session a request is about to enter.
  int FInUse = 0;
  // One request of the session at a time: the holder owns the application object, the
  // main module, the forms and the reply text.
  std::mutex FRequestLock;
  // Guards FWoken, the wake-up signal of requests waiting for their turn (set when the
  // session is dropped). Never taken together with FRequestLock.
  std::mutex FWakeLock;
  std::condition_variable FWakeUp;
  bool FWoken = false;
};

// The thread's current framework session (not owned).
TOrvWebSession* CurrentSession();
void SetCurrentOrvSession(TOrvWebSession* session);

}  // namespace orv
