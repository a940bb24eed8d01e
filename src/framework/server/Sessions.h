// TOrvWebSessions: every browser session of the process, with unique ids; and
// TOrvWebSessionManager, the thread that purges idle sessions every PurgeInterval.
#pragma once

#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <set>
#include <string>
#include <thread>
#include <vector>

namespace orv {

class TOrvWebServerModule;
class TOrvWebSession;
class TOrvWebSessionManager;

class TOrvWebSessions {
 public:
  TOrvWebSessions(TOrvWebSessionManager* manager, TOrvWebServerModule& module,
                  std::int64_t sessionTimeout);
  ~TOrvWebSessions();
  TOrvWebSessions(const TOrvWebSessions&) = delete;
  TOrvWebSessions& operator=(const TOrvWebSessions&) = delete;

  // The session of that id (exact case) and, when `remoteIP` is not empty, that address;
  // refreshes its last access and marks it in use until ReleaseSession. Null when none.
  std::shared_ptr<TOrvWebSession> GetSession(const std::string& sessionID,
                                             const std::string& remoteIP);
  // Runs on a new session before it is listed, while no other thread can reach it.
  using TPrepareSession = std::function<void(TOrvWebSession&)>;
  // A new session with a fresh id, in use until ReleaseSession.
  std::shared_ptr<TOrvWebSession> CreateUniqueSession(const std::string& remoteIP,
                                                      const TPrepareSession& prepare = {});
  std::shared_ptr<TOrvWebSession> CreateSession(const std::string& remoteIP,
                                                const std::string& sessionID,
                                                const TPrepareSession& prepare = {});
  // Ends one use of a session that GetSession or Create*Session handed out.
  void ReleaseSession(TOrvWebSession* session);

  // Drops stale sessions that no request uses (all of them unused with purgeAll).
  void PurgeStaleSessions(bool purgeAll);
  // The newest ordinary (not monitor) session of that address.
  void DeleteByRemoteIP(const std::string& remoteIP);
  // The newest session of that id, letter case ignored.
  void DeleteById(const std::string& sessionID);
  // Drops every session, in use or not.
  void Clear();

  std::size_t Count() const;
  std::vector<std::shared_ptr<TOrvWebSession>> Snapshot() const;
  std::int64_t SessionTimeout() const { return FSessionTimeout; }
  TOrvWebSessionManager* Manager() const { return FManager; }

  // `count` characters of the session-id alphabet, from the system's random source.
  static std::string RandomSessionId(std::size_t count);
  static constexpr std::size_t kSessionIdLength = 15;

 private:
  using SessionPtr = std::shared_ptr<TOrvWebSession>;
  // Takes the entry out of the list and frees its id; the caller frees the session after
  // leaving the lock (or a request does, when it ends its use).
  SessionPtr RemoveSessionAt(std::size_t index);
  // The main module's OnSessionTimeout, on the purge thread under FLock: true when it
  // keeps a stale session longer (its last access moved). A failing handler is logged
  // (the log's lock is the one taken inside FLock) and keeps nothing.
  bool KeptByTimeoutHandler(TOrvWebSession& session, std::int64_t now);
  // Frees dropped sessions on this thread, logging what fails.
  void FreeDropped(std::vector<SessionPtr>& dropped);

  TOrvWebSessionManager* FManager;  // not owned: it owns us
  TOrvWebServerModule& FModule;
  const std::int64_t FSessionTimeout;
  // Guards FSessions, FUsedIds and every listed session's in-use count.
  mutable std::mutex FLock;
  std::vector<SessionPtr> FSessions;
  std::set<std::string> FUsedIds;  // lower case: ids must differ beyond letter case
};

class TOrvWebSessionManager {
 public:
  static constexpr const char* kPurgeThreadName = "orv-purge";

  // Starts the purge thread at once; it runs a pass right away, then every purgeInterval.
  TOrvWebSessionManager(TOrvWebServerModule& module, std::int64_t sessionTimeout,
                        std::chrono::milliseconds purgeInterval = std::chrono::milliseconds(5000));
  // Stops the thread, then frees every session.
  ~TOrvWebSessionManager();
  TOrvWebSessionManager(const TOrvWebSessionManager&) = delete;
  TOrvWebSessionManager& operator=(const TOrvWebSessionManager&) = delete;

  TOrvWebSessions& Sessions() { return *FSessions; }
  // Asks for a pass now; WaitForPass(the result) returns once a pass that began after
  // this call has finished.
  std::uint64_t Wake();
  // Waits until more than `passes` passes have finished.
  void WaitForPass(std::uint64_t passes);

 private:
  void Execute();

  TOrvWebServerModule& FModule;
  std::unique_ptr<TOrvWebSessions> FSessions;
  const std::chrono::milliseconds FPurgeInterval;
  // Guards FWoken, FTerminate, FRunning and FPasses: the wake-up signal, the stop request,
  // whether a pass runs and the count of finished passes.
  std::mutex FWakeLock;
  std::condition_variable FWakeUp;
  bool FWoken = false;
  bool FTerminate = false;
  bool FRunning = false;
  std::uint64_t FPasses = 0;
  std::thread FThread;
};

}  // namespace orv
