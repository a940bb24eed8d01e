// TIdSyslogServer: the UDP syslog receiver. Activating it binds DefaultPort on every local
// address (IPv4 and, where the system has it, IPv6) and starts one listener thread per
// bound socket; each datagram is parsed and handed to OnSyslog on that thread.
#pragma once

#include <atomic>
#include <chrono>
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "platform/components/Component.h"
#include "service/SyslogMessage.h"

namespace orv {

// The socket a datagram arrived on, as the handler sees it.
struct TIdSocketHandle {
  int Handle = -1;
  int Port = 0;
  bool IPv6 = false;
  std::string PeerIP;  // the sender's address
  int PeerPort = 0;
};

using TSyslogEvent = TEventProperty<void(TObject* sender, const TIdSysLogMessage& msg, const TIdSocketHandle& binding)>;
using TStatusEvent = TEventProperty<void(TObject* sender, int status, const std::string& text)>;

class TIdSyslogServer : public TComponent {
  ORV_CLASS(TIdSyslogServer)
  explicit TIdSyslogServer(TComponent* owner);
  ~TIdSyslogServer() override;  // deactivates

  int DefaultPort = 514;
  bool ThreadedEvent = true;  // the handler runs on the listener thread (the only mode here)
  TSyslogEvent OnSyslog;      // set before activating; exceptions it raises are reported and dropped
  TStatusEvent OnStatus;      // not raised on the receive path

  bool Active() const { return FActive.load(); }
  // true: binds every socket or none (raises ESocketError naming the port and the reason);
  // false: closes the sockets and joins the listener threads. Not to be called from OnSyslog.
  void SetActive(bool value);

  // The port actually bound (DefaultPort, or the one the system chose when it is 0).
  int BoundPort() const { return FBoundPort; }
  // Datagrams handed to OnSyslog since activation, and handler exceptions dropped.
  std::uint64_t Received() const { return FReceived.load(); }

 private:
  struct Listener;
  void Listen(Listener& listener);
  void Deactivate();
  void ReportHandlerError(const std::string& what);
  void FlushHandlerErrors();

  // Serialises SetActive, so two callers never bind or join the same listeners at once.
  std::mutex FStateLock;
  // Set before FStopEvent is signalled: a listener draining a flood checks it between
  // batches, as it may not get back to poll() while datagrams keep coming.
  std::atomic<bool> FStopping{false};

  std::atomic<bool> FActive{false};
  int FBoundPort = 0;
  int FStopEvent = -1;  // eventfd that wakes the listener threads to end
  std::vector<std::unique_ptr<Listener>> FListeners;
  std::atomic<std::uint64_t> FReceived{0};

  // Guards the handler-error report state below, shared by the listener threads: the
  // event log gets at most one line per interval, with the count since the last line.
  std::mutex FErrorLock;
  std::chrono::steady_clock::time_point FLastErrorReport{};
  bool FErrorReported = false;     // a line was written since activation
  std::uint64_t FPendingErrors = 0;  // errors since the last line
};

}  // namespace orv
