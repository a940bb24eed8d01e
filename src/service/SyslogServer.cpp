#include "service/SyslogServer.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/eventfd.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <string_view>
#include <system_error>
#include <utility>

#include "platform/service/EventLog.h"

namespace orv {
namespace {

// Datagrams taken per recvmmsg call, and the largest datagram UDP can carry.
constexpr unsigned kBatch = 64;
constexpr std::size_t kMaxDatagram = 65535;
// A router bursts thousands of proxy lines a second; a big queue rides out a slow handler.
constexpr int kReceiveBuffer = 32 * 1024 * 1024;
constexpr auto kErrorReportInterval = std::chrono::seconds(10);
// Attempts to find an ephemeral port free on IPv4 and IPv6 alike.
constexpr int kEphemeralAttempts = 16;

std::string ErrnoText(int error) { return std::system_category().message(error); }

// Called inside a catch block.
std::string DescribeCurrentException() {
  try {
    throw;
  } catch (const std::exception& e) {
    return std::string(ExceptionClassName(e)) + ": " + e.what();
  } catch (...) {
    return "unknown exception";
  }
}

[[noreturn]] void RaiseBindError(int port, const std::string& reason) {
  throw ESocketError("Could not bind socket on port " + std::to_string(port) + ": " + reason);
}

// Owns a descriptor until released, so every early exit of SetActive closes what it opened.
class TFd {
 public:
  TFd() = default;
  explicit TFd(int fd) : FFd(fd) {}
  TFd(TFd&& other) noexcept : FFd(other.Release()) {}
  TFd& operator=(TFd&& other) noexcept {
    Reset(other.Release());
    return *this;
  }
  ~TFd() { Reset(); }
  int Get() const { return FFd; }
  int Release() { return std::exchange(FFd, -1); }
  void Reset(int fd = -1) {
    if (FFd >= 0) ::close(FFd);
    FFd = fd;
  }

 private:
  int FFd = -1;
};

void EnlargeReceiveBuffer(int fd) {
  // SO_RCVBUFFORCE passes rmem_max but needs CAP_NET_ADMIN; otherwise take what we may.
  if (::setsockopt(fd, SOL_SOCKET, SO_RCVBUFFORCE, &kReceiveBuffer, sizeof kReceiveBuffer) == 0) return;
  ::setsockopt(fd, SOL_SOCKET, SO_RCVBUF, &kReceiveBuffer, sizeof kReceiveBuffer);
}

enum class TBindResult { Bound, NoFamily, InUse };

// Opens and binds a UDP socket on the wildcard address of `family`. NoFamily: the system
// has no such family (skipped quietly for IPv6); InUse only when `inUseIsSoft` (an
// ephemeral port to retry); any other failure raises.
TBindResult BindSocket(int family, int port, bool inUseIsSoft, TFd& out) {
  TFd fd(::socket(family, SOCK_DGRAM | SOCK_NONBLOCK | SOCK_CLOEXEC, 0));
  if (fd.Get() < 0) {
    const int error = errno;
    if (family == AF_INET6 && error == EAFNOSUPPORT) return TBindResult::NoFamily;
    RaiseBindError(port, ErrnoText(error));
  }
  EnlargeReceiveBuffer(fd.Get());
  int rc;
  if (family == AF_INET6) {
    // IPv4 has its own socket; a dual-stack one would collide with it on the port.
    const int on = 1;
    if (::setsockopt(fd.Get(), IPPROTO_IPV6, IPV6_V6ONLY, &on, sizeof on) != 0) RaiseBindError(port, ErrnoText(errno));
    sockaddr_in6 addr{};
    addr.sin6_family = AF_INET6;
    addr.sin6_addr = in6addr_any;
    addr.sin6_port = htons(static_cast<std::uint16_t>(port));
    rc = ::bind(fd.Get(), reinterpret_cast<const sockaddr*>(&addr), sizeof addr);
  } else {
    sockaddr_in addr{};
    addr.sin_family = AF_INET;
    addr.sin_addr.s_addr = htonl(INADDR_ANY);
    addr.sin_port = htons(static_cast<std::uint16_t>(port));
    rc = ::bind(fd.Get(), reinterpret_cast<const sockaddr*>(&addr), sizeof addr);
  }
  if (rc != 0) {
    const int error = errno;
    // IPv6 disabled by sysctl: the socket opens but [::] is no address of ours.
    if (family == AF_INET6 && error == EADDRNOTAVAIL) return TBindResult::NoFamily;
    if (inUseIsSoft && error == EADDRINUSE) return TBindResult::InUse;
    RaiseBindError(port, ErrnoText(error));
  }
  out = std::move(fd);
  return TBindResult::Bound;
}

int LocalPort(int fd) {
  sockaddr_storage addr{};
  socklen_t len = sizeof addr;
  if (::getsockname(fd, reinterpret_cast<sockaddr*>(&addr), &len) != 0) return 0;
  if (addr.ss_family == AF_INET6) return ntohs(reinterpret_cast<const sockaddr_in6*>(&addr)->sin6_port);
  return ntohs(reinterpret_cast<const sockaddr_in*>(&addr)->sin_port);
}

void DescribePeer(const sockaddr_storage& addr, TIdSocketHandle& binding) {
  char text[INET6_ADDRSTRLEN] = {};
  if (addr.ss_family == AF_INET6) {
    const auto& a = reinterpret_cast<const sockaddr_in6&>(addr);
    ::inet_ntop(AF_INET6, &a.sin6_addr, text, sizeof text);
    binding.PeerPort = ntohs(a.sin6_port);
  } else if (addr.ss_family == AF_INET) {
    const auto& a = reinterpret_cast<const sockaddr_in&>(addr);
    ::inet_ntop(AF_INET, &a.sin_addr, text, sizeof text);
    binding.PeerPort = ntohs(a.sin_port);
  } else {
    binding.PeerPort = 0;
  }
  binding.PeerIP = text;
}

}  // namespace

struct TIdSyslogServer::Listener {
  TFd Socket;
  bool IPv6 = false;
  int Port = 0;
  std::thread Thread;
};

TIdSyslogServer::TIdSyslogServer(TComponent* owner) : TComponent(owner) {}

TIdSyslogServer::~TIdSyslogServer() {
  try {
    SetActive(false);
  } catch (...) {
    // Joining can only fail on a broken thread library; nothing is left to do about it here.
  }
}

void TIdSyslogServer::SetActive(bool value) {
  std::lock_guard lock(FStateLock);
  if (!value) {
    Deactivate();
    return;
  }
  if (FActive.load()) return;
  const int requested = DefaultPort;
  if (requested < 0 || requested > 65535) RaiseBindError(requested, "port out of range");

  std::vector<std::unique_ptr<Listener>> listeners;
  int port = requested;
  for (int attempt = 0;; ++attempt) {
    listeners.clear();
    auto v4 = std::make_unique<Listener>();
    BindSocket(AF_INET, requested, false, v4->Socket);
    port = LocalPort(v4->Socket.Get());
    v4->Port = port;
    listeners.push_back(std::move(v4));

    auto v6 = std::make_unique<Listener>();
    v6->IPv6 = true;
    v6->Port = port;
    // The system chose the IPv4 port without asking IPv6; if it is taken there, try another.
    const bool mayRetry = requested == 0 && attempt + 1 < kEphemeralAttempts;
    const TBindResult result = BindSocket(AF_INET6, port, mayRetry, v6->Socket);
    if (result == TBindResult::InUse) continue;
    if (result == TBindResult::Bound) listeners.push_back(std::move(v6));
    break;
  }

  TFd stopEvent(::eventfd(0, EFD_NONBLOCK | EFD_CLOEXEC));
  if (stopEvent.Get() < 0) RaiseBindError(port, ErrnoText(errno));

  FStopping.store(false);
  FStopEvent = stopEvent.Release();
  FBoundPort = port;
  FReceived.store(0);
  {
    std::lock_guard errors(FErrorLock);
    FErrorReported = false;
    FPendingErrors = 0;
  }
  FListeners = std::move(listeners);
  try {
    for (auto& listener : FListeners) {
      Listener* l = listener.get();
      l->Thread = std::thread([this, l] { Listen(*l); });
    }
  } catch (const std::system_error& e) {
    Deactivate();  // joins the threads already started and closes every socket
    RaiseBindError(port, e.what());
  }
  FActive.store(true);
}

// Caller holds FStateLock.
void TIdSyslogServer::Deactivate() {
  if (FListeners.empty() && FStopEvent < 0) return;
  FStopping.store(true);
  const std::uint64_t one = 1;
  // The event stays signalled (nobody reads it), so it wakes every listener.
  if (::write(FStopEvent, &one, sizeof one) < 0) {
    // Only fails when the counter would overflow, i.e. it is signalled already.
  }
  for (auto& listener : FListeners) {
    if (listener->Thread.joinable()) listener->Thread.join();
  }
  FListeners.clear();  // closes the sockets: the port is free from here on
  ::close(FStopEvent);
  FStopEvent = -1;
  FActive.store(false);
  FlushHandlerErrors();
}

void TIdSyslogServer::Listen(Listener& listener) {
  // Per thread: one batch of buffers, reused for every recvmmsg call.
  std::vector<char> buffers(kBatch * kMaxDatagram);
  std::vector<iovec> iov(kBatch);
  std::vector<sockaddr_storage> peers(kBatch);
  std::vector<mmsghdr> headers(kBatch);

  TIdSocketHandle binding;
  binding.Handle = listener.Socket.Get();
  binding.Port = listener.Port;
  binding.IPv6 = listener.IPv6;

  pollfd fds[2] = {{listener.Socket.Get(), POLLIN, 0}, {FStopEvent, POLLIN, 0}};
  while (!FStopping.load()) {
    fds[0].revents = fds[1].revents = 0;
    if (::poll(fds, 2, -1) < 0) {
      if (errno == EINTR) continue;
      EventLogError("Syslog receiver on port " + std::to_string(listener.Port) + " stopped: poll: " + ErrnoText(errno));
      return;
    }
    if (fds[1].revents != 0) return;
    if (fds[0].revents == 0) continue;

    // Drain the socket; stop early only when asked to.
    while (!FStopping.load()) {
      for (unsigned i = 0; i < kBatch; ++i) {
        iov[i] = {buffers.data() + i * kMaxDatagram, kMaxDatagram};
        headers[i] = {};
        headers[i].msg_hdr.msg_iov = &iov[i];
        headers[i].msg_hdr.msg_iovlen = 1;
        headers[i].msg_hdr.msg_name = &peers[i];
        headers[i].msg_hdr.msg_namelen = sizeof(sockaddr_storage);
      }
      const int count = ::recvmmsg(listener.Socket.Get(), headers.data(), kBatch, MSG_DONTWAIT, nullptr);
      if (count < 0) {
        if (errno == EINTR) continue;
        // EAGAIN: drained. Anything else (a pending ICMP error, say) belongs to no
        // datagram; poll again either way.
        break;
      }
      for (int i = 0; i < count; ++i) {
        const std::string_view datagram(buffers.data() + static_cast<std::size_t>(i) * kMaxDatagram, headers[i].msg_len);
        bool handed = false;
        try {
          const TIdSysLogMessage msg = TIdSysLogMessage::Parse(datagram);
          DescribePeer(peers[i], binding);
          if (OnSyslog) {
            handed = true;
            OnSyslog(this, msg, binding);
          }
        } catch (...) {
          // One bad datagram or handler failure must not cost the datagrams after it.
          ReportHandlerError(DescribeCurrentException());
        }
        // Counted once the handler is done, so a count seen means its handlers have run.
        if (handed) FReceived.fetch_add(1);
      }
    }
  }
}

void TIdSyslogServer::ReportHandlerError(const std::string& what) {
  std::uint64_t count;
  {
    std::lock_guard lock(FErrorLock);
    ++FPendingErrors;
    const auto now = std::chrono::steady_clock::now();
    if (FErrorReported && now - FLastErrorReport < kErrorReportInterval) return;
    FErrorReported = true;
    FLastErrorReport = now;
    count = std::exchange(FPendingErrors, 0);
  }
  EventLogError("Syslog handler failed (" + std::to_string(count) + " since the last report): " + what);
}

// Reports the errors counted since the last line, so none goes unmentioned at shutdown.
void TIdSyslogServer::FlushHandlerErrors() {
  std::uint64_t count;
  {
    std::lock_guard lock(FErrorLock);
    count = std::exchange(FPendingErrors, 0);
  }
  if (count > 0) EventLogError("Syslog handler failed " + std::to_string(count) + " more time(s) before the receiver stopped");
}

}  // namespace orv
