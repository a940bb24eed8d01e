#include "framework/server/Sessions.h"

#include <pthread.h>
#include <sys/random.h>

#include <algorithm>

#include "framework/server/Logger.h"
#include "framework/server/MainModule.h"
#include "framework/server/ServerModule.h"
#include "framework/server/ServerTexts.h"
#include "framework/server/Session.h"
#include "platform/runtime/Exception.h"
#include "platform/text/Text.h"

namespace orv {

namespace {

// The ids' alphabet; only its first 61 characters are drawn, so '0' never occurs.
constexpr std::string_view kIdAlphabet =
    "qwertzuiopasdfghjklyxcvbnmQWERTZUIOPASDFGHJKLYXCVBNM1234567890";
constexpr unsigned kIdChoices = 61;

bool IsStale(const TOrvWebSession& s, std::int64_t now, std::int64_t timeout) {
  const std::int64_t last = s.LastTimeStamp;
  return last == 0 || now - last > timeout;
}

}  // namespace

// ---- the list -------------------------------------------------------------------------

TOrvWebSessions::TOrvWebSessions(TOrvWebSessionManager* manager, TOrvWebServerModule& module,
                                 std::int64_t sessionTimeout)
    : FManager(manager), FModule(module), FSessionTimeout(sessionTimeout) {}

TOrvWebSessions::~TOrvWebSessions() { Clear(); }

std::string TOrvWebSessions::RandomSessionId(std::size_t count) {
  std::string id;
  id.reserve(count);
  while (id.size() < count) {
    unsigned char bytes[32];
    ssize_t got = ::getrandom(bytes, sizeof bytes, 0);
    if (got < 0) throw EOutOfResources("getrandom failed");
    for (ssize_t i = 0; i < got && id.size() < count; ++i) {
      // Bytes of 244 and above are dropped, so every character is equally likely.
      if (bytes[i] >= 4 * kIdChoices) continue;
      id += kIdAlphabet[bytes[i] % kIdChoices];
    }
  }
  return id;
}

std::shared_ptr<TOrvWebSession> TOrvWebSessions::GetSession(const std::string& sessionID,
                                                            const std::string& remoteIP) {
  std::lock_guard<std::mutex> guard(FLock);
  for (const SessionPtr& s : FSessions) {
    if (s->SessionID() != sessionID) continue;
    if (!remoteIP.empty() && !SameText(s->RemoteIP(), remoteIP)) continue;
    s->LastTimeStamp = SessionClockMS();
    ++s->FInUse;
    return s;
  }
  return nullptr;
}

std::shared_ptr<TOrvWebSession> TOrvWebSessions::CreateUniqueSession(const std::string& remoteIP,
                                                                     const TPrepareSession& prepare) {
  std::string id;
  {
    std::lock_guard<std::mutex> guard(FLock);
    do {
      id = RandomSessionId(kSessionIdLength);
    } while (FUsedIds.count(LowerCase(id)));
    FUsedIds.insert(LowerCase(id));
  }
  try {
    return CreateSession(remoteIP, id, prepare);
  } catch (...) {
    std::lock_guard<std::mutex> guard(FLock);
    FUsedIds.erase(LowerCase(id));
    throw;
  }
}

std::shared_ptr<TOrvWebSession> TOrvWebSessions::CreateSession(const std::string& remoteIP,
                                                               const std::string& sessionID,
                                                               const TPrepareSession& prepare) {
  // Made outside the lock (it makes folders); no request can reach it before it is listed.
  auto session = std::make_shared<TOrvWebSession>(this, FModule, remoteIP, sessionID);
  if (prepare) prepare(*session);
  std::lock_guard<std::mutex> guard(FLock);
  FUsedIds.insert(LowerCase(sessionID));
  session->FInUse = 1;
  FSessions.push_back(session);
  return session;
}

void TOrvWebSessions::ReleaseSession(TOrvWebSession* session) {
  if (!session) return;
  std::lock_guard<std::mutex> guard(FLock);
  if (session->FInUse > 0) --session->FInUse;
}

TOrvWebSessions::SessionPtr TOrvWebSessions::RemoveSessionAt(std::size_t index) {
  SessionPtr session = std::move(FSessions[index]);
  FSessions.erase(FSessions.begin() + static_cast<std::ptrdiff_t>(index));
  FUsedIds.erase(LowerCase(session->SessionID()));
  return session;
}

void TOrvWebSessions::FreeDropped(std::vector<SessionPtr>& dropped) {
  // Session destructors log their own failures and never raise; a session still used by a
  // request is freed by that request when it ends.
  // Requests still waiting for a turn of a dropped session give up at once.
  for (const SessionPtr& session : dropped) session->Dropped();
  while (!dropped.empty()) dropped.pop_back();
}

bool TOrvWebSessions::KeptByTimeoutHandler(TOrvWebSession& session, std::int64_t now) {
  // No request holds the session (its in-use count is 0 under our lock), so its main
  // module is ours to ask.
  TOrvWebMainModule* mainModule = session.MainModule();
  if (session.FTerminated || !mainModule || !mainModule->OnSessionTimeout) return false;
  int extend = 0;
  try {
    mainModule->OnSessionTimeout(&session, extend);
  } catch (const std::exception& e) {
    FModule.Logger().WriteLog(texts::kSourceSessionManager, e.what());
    return false;  // a failing handler does not keep the session
  }
  if (extend <= 0) return false;
  // Stale again `extend` ms from now, never later than a whole timeout from now.
  session.LastTimeStamp = now - std::max<std::int64_t>(0, FSessionTimeout - extend);
  return true;
}

void TOrvWebSessions::PurgeStaleSessions(bool purgeAll) {
  std::vector<SessionPtr> dropped;
  {
    std::lock_guard<std::mutex> guard(FLock);
    const std::int64_t now = SessionClockMS();
    for (std::size_t i = FSessions.size(); i-- > 0;) {
      TOrvWebSession& s = *FSessions[i];
      if (s.FInUse > 0) continue;  // a request holds it
      if (!purgeAll && (!IsStale(s, now, FSessionTimeout) || KeptByTimeoutHandler(s, now))) continue;
      dropped.push_back(RemoveSessionAt(i));
    }
  }
  FreeDropped(dropped);
}

void TOrvWebSessions::DeleteByRemoteIP(const std::string& remoteIP) {
  if (Trim(remoteIP).empty()) return;
  std::vector<SessionPtr> dropped;
  {
    std::lock_guard<std::mutex> guard(FLock);
    for (std::size_t i = FSessions.size(); i-- > 0;) {
      if (FSessions[i]->IsMonitor || !SameText(FSessions[i]->RemoteIP(), remoteIP)) continue;
      dropped.push_back(RemoveSessionAt(i));
      break;
    }
  }
  FreeDropped(dropped);
}

void TOrvWebSessions::DeleteById(const std::string& sessionID) {
  if (Trim(sessionID).empty()) return;
  std::vector<SessionPtr> dropped;
  {
    std::lock_guard<std::mutex> guard(FLock);
    for (std::size_t i = FSessions.size(); i-- > 0;) {
      if (!SameText(FSessions[i]->SessionID(), sessionID)) continue;
      dropped.push_back(RemoveSessionAt(i));
      break;
    }
  }
  FreeDropped(dropped);
}

void TOrvWebSessions::Clear() {
  std::vector<SessionPtr> dropped;
  {
    std::lock_guard<std::mutex> guard(FLock);
    dropped.swap(FSessions);
    FUsedIds.clear();
  }
  std::reverse(dropped.begin(), dropped.end());  // newest first, as the list is walked
  FreeDropped(dropped);
}

std::size_t TOrvWebSessions::Count() const {
  std::lock_guard<std::mutex> guard(FLock);
  return FSessions.size();
}

std::vector<std::shared_ptr<TOrvWebSession>> TOrvWebSessions::Snapshot() const {
  std::lock_guard<std::mutex> guard(FLock);
  return FSessions;
}

// ---- the purge thread -----------------------------------------------------------------

TOrvWebSessionManager::TOrvWebSessionManager(TOrvWebServerModule& module,
                                             std::int64_t sessionTimeout,
                                             std::chrono::milliseconds purgeInterval)
    : FModule(module),
      FSessions(std::make_unique<TOrvWebSessions>(this, module, sessionTimeout)),
      FPurgeInterval(purgeInterval),
      FThread([this] { Execute(); }) {}

TOrvWebSessionManager::~TOrvWebSessionManager() {
  {
    std::lock_guard<std::mutex> guard(FWakeLock);
    FTerminate = true;
  }
  FWakeUp.notify_all();
  FThread.join();
  SetOrvServerInstance(&FModule);  // session destructors find their module
  FSessions.reset();
}

std::uint64_t TOrvWebSessionManager::Wake() {
  std::uint64_t passes;
  {
    std::lock_guard<std::mutex> guard(FWakeLock);
    FWoken = true;
    // A pass already running may have missed what the caller just changed: wait for the next.
    passes = FPasses + (FRunning ? 1 : 0);
  }
  FWakeUp.notify_all();
  return passes;
}

void TOrvWebSessionManager::WaitForPass(std::uint64_t passes) {
  std::unique_lock<std::mutex> guard(FWakeLock);
  FWakeUp.wait(guard, [&] { return FPasses > passes || FTerminate; });
}

void TOrvWebSessionManager::Execute() {
  ::pthread_setname_np(::pthread_self(), kPurgeThreadName);  // for ps, debuggers and tests
  SetOrvServerInstance(&FModule);
  std::unique_lock<std::mutex> guard(FWakeLock);
  while (!FTerminate) {
    FRunning = true;
    guard.unlock();
    try {
      FSessions->PurgeStaleSessions(false);
    } catch (const std::exception& e) {
      FModule.Logger().WriteLog(texts::kSourceSessionManager, e.what());
    }
    guard.lock();
    FRunning = false;
    ++FPasses;
    FWakeUp.notify_all();
    FWakeUp.wait_for(guard, FPurgeInterval, [this] { return FWoken || FTerminate; });
    FWoken = false;
  }
  SetOrvServerInstance(nullptr);
}

}  // namespace orv
