// The receiver end to end: real datagrams over loopback to a receiver on a port the
// system chose.
#include "service/SyslogServer.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstring>
#include <mutex>
#include <set>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

namespace orv {
namespace {

using namespace std::chrono_literals;

// Far beyond what any run needs; it only keeps a broken receiver from hanging the suite.
constexpr auto kDeadline = 30s;

// A UDP socket bound to an ephemeral port of a loopback address, for sending.
class TSender {
 public:
  explicit TSender(int family) : FFamily(family) {
    FFd = ::socket(family, SOCK_DGRAM | SOCK_CLOEXEC, 0);
    if (FFd < 0) return;
    sockaddr_storage addr = Loopback(0);
    if (::bind(FFd, reinterpret_cast<sockaddr*>(&addr), AddrLen()) != 0) {
      ::close(FFd);
      FFd = -1;
    }
  }
  ~TSender() {
    if (FFd >= 0) ::close(FFd);
  }
  TSender(const TSender&) = delete;
  TSender& operator=(const TSender&) = delete;

  bool Ok() const { return FFd >= 0; }

  int Port() const {
    sockaddr_storage addr{};
    socklen_t len = sizeof addr;
    ::getsockname(FFd, reinterpret_cast<sockaddr*>(&addr), &len);
    return FFamily == AF_INET6 ? ntohs(reinterpret_cast<sockaddr_in6&>(addr).sin6_port)
                               : ntohs(reinterpret_cast<sockaddr_in&>(addr).sin_port);
  }

  void Send(int port, const std::string& text) const {
    sockaddr_storage addr = Loopback(port);
    const ssize_t sent = ::sendto(FFd, text.data(), text.size(), 0, reinterpret_cast<sockaddr*>(&addr), AddrLen());
    ASSERT_EQ(sent, static_cast<ssize_t>(text.size())) << std::strerror(errno);
  }

 private:
  sockaddr_storage Loopback(int port) const {
    sockaddr_storage storage{};
    if (FFamily == AF_INET6) {
      auto& a = reinterpret_cast<sockaddr_in6&>(storage);
      a.sin6_family = AF_INET6;
      a.sin6_addr = in6addr_loopback;
      a.sin6_port = htons(static_cast<std::uint16_t>(port));
    } else {
      auto& a = reinterpret_cast<sockaddr_in&>(storage);
      a.sin_family = AF_INET;
      a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
      a.sin_port = htons(static_cast<std::uint16_t>(port));
    }
    return storage;
  }
  socklen_t AddrLen() const { return FFamily == AF_INET6 ? sizeof(sockaddr_in6) : sizeof(sockaddr_in); }

  int FFamily;
  int FFd = -1;
};

bool HaveIPv6Loopback() { return TSender(AF_INET6).Ok(); }

// Binds the wildcard address of `family` on `port` the way the receiver does; -1 when taken.
int BindWildcard(int family, int port) {
  const int fd = ::socket(family, SOCK_DGRAM | SOCK_CLOEXEC, 0);
  if (fd < 0) return -1;
  int rc;
  if (family == AF_INET6) {
    const int on = 1;
    ::setsockopt(fd, IPPROTO_IPV6, IPV6_V6ONLY, &on, sizeof on);
    sockaddr_in6 a{};
    a.sin6_family = AF_INET6;
    a.sin6_addr = in6addr_any;
    a.sin6_port = htons(static_cast<std::uint16_t>(port));
    rc = ::bind(fd, reinterpret_cast<sockaddr*>(&a), sizeof a);
  } else {
    sockaddr_in a{};
    a.sin_family = AF_INET;
    a.sin_addr.s_addr = htonl(INADDR_ANY);
    a.sin_port = htons(static_cast<std::uint16_t>(port));
    rc = ::bind(fd, reinterpret_cast<sockaddr*>(&a), sizeof a);
  }
  if (rc != 0) {
    ::close(fd);
    return -1;
  }
  return fd;
}

struct TReceived {
  TIdSysLogMessage Msg;
  TIdSocketHandle Binding;
};

// A receiver on an ephemeral port that records what reaches its handler.
class SyslogServerTest : public testing::Test {
 protected:
  void SetUp() override {
    FServer.DefaultPort = 0;
    FServer.OnSyslog = [this](TObject* sender, const TIdSysLogMessage& msg, const TIdSocketHandle& binding) {
      EXPECT_EQ(sender, &FServer);
      if (msg.Msg.Content == "boom") throw EConvertError("bad datagram");
      std::lock_guard lock(FLock);
      FReceived.push_back({msg, binding});
      FChanged.notify_all();
    };
    FServer.SetActive(true);
    ASSERT_TRUE(FServer.Active());
    ASSERT_GT(FServer.BoundPort(), 0);
  }

  // Waits until `count` datagrams were recorded; false at the deadline.
  bool WaitFor(std::size_t count) {
    std::unique_lock lock(FLock);
    return FChanged.wait_for(lock, kDeadline, [&] { return FReceived.size() >= count; });
  }

  std::vector<TReceived> Snapshot() {
    std::lock_guard lock(FLock);
    return FReceived;
  }

  TIdSyslogServer FServer{nullptr};
  std::mutex FLock;  // guards FReceived between the listener threads and the test
  std::condition_variable FChanged;
  std::vector<TReceived> FReceived;
};

class SyslogServerFamily : public SyslogServerTest, public testing::WithParamInterface<int> {};

TEST_P(SyslogServerFamily, DeliversParsedDatagramWithPeer) {
  const int family = GetParam();
  TSender sender(family);
  if (!sender.Ok()) GTEST_SKIP() << "no loopback for this address family";

  sender.Send(FServer.BoundPort(), "<13>Dec 12 10:20:30 myhost proxy[77]: 10.1.1.5 GET http://example.com/a/b");
  ASSERT_TRUE(WaitFor(1));

  const TReceived r = Snapshot().at(0);
  EXPECT_EQ(r.Msg.Pri, 13);
  EXPECT_EQ(r.Msg.Hostname, "myhost");
  EXPECT_EQ(r.Msg.Msg.Process, "proxy");
  EXPECT_EQ(r.Msg.Msg.PID, "77");
  EXPECT_EQ(r.Msg.Msg.Content, "10.1.1.5 GET http://example.com/a/b");
  EXPECT_EQ(r.Binding.PeerIP, family == AF_INET6 ? "::1" : "127.0.0.1");
  EXPECT_EQ(r.Binding.PeerPort, sender.Port());
  EXPECT_EQ(r.Binding.Port, FServer.BoundPort());
  EXPECT_EQ(r.Binding.IPv6, family == AF_INET6);
  EXPECT_GE(r.Binding.Handle, 0);
}

INSTANTIATE_TEST_SUITE_P(Loopback, SyslogServerFamily, testing::Values(AF_INET, AF_INET6),
                         [](const auto& info) { return info.param == AF_INET6 ? "IPv6" : "IPv4"; });

TEST_F(SyslogServerTest, EveryDatagramOfTwoSendersArrives) {
  constexpr int kPerSender = 3000;
  // Loopback drops what overflows the receive queue, which the receiver may not enlarge
  // without privileges; a bounded number in flight keeps every datagram countable.
  constexpr std::size_t kInFlight = 32;
  std::atomic<std::size_t> sent{0};
  // Counts what the handler recorded, which it notifies FChanged for.
  const auto inFlight = [&] {
    const std::size_t done = FReceived.size();
    const std::size_t out = sent.load();
    return out > done ? out - done : 0;
  };

  const auto sendAll = [&](int id, int family) {
    TSender sender(family);
    ASSERT_TRUE(sender.Ok());
    for (int i = 0; i < kPerSender; ++i) {
      {
        std::unique_lock lock(FLock);
        ASSERT_TRUE(FChanged.wait_for(lock, kDeadline, [&] { return inFlight() < kInFlight; })) << "receiver stalled";
      }
      sent.fetch_add(1);
      sender.Send(FServer.BoundPort(), "<30>seq: " + std::to_string(id) + " " + std::to_string(i));
    }
  };
  // One sender per family where there are two; each listener thread then takes part.
  const int second = HaveIPv6Loopback() ? AF_INET6 : AF_INET;
  std::thread a(sendAll, 0, AF_INET);
  std::thread b(sendAll, 1, second);
  a.join();
  b.join();

  ASSERT_TRUE(WaitFor(2 * kPerSender));
  std::set<std::string> contents;
  for (const TReceived& r : Snapshot()) {
    EXPECT_EQ(r.Msg.Msg.Process, "seq");
    contents.insert(r.Msg.Msg.Content);
  }
  EXPECT_EQ(contents.size(), 2u * kPerSender);  // none lost, none duplicated
  EXPECT_EQ(Snapshot().size(), 2u * kPerSender);
}

TEST_F(SyslogServerTest, SecondReceiverOnSamePortFailsAndFirstKeepsWorking) {
  TIdSyslogServer second(nullptr);
  second.DefaultPort = FServer.BoundPort();
  try {
    second.SetActive(true);
    FAIL() << "the second receiver bound a port in use";
  } catch (const ESocketError& e) {
    EXPECT_EQ(std::string(e.what()),
              "Could not bind socket on port " + std::to_string(FServer.BoundPort()) + ": Address already in use");
  }
  EXPECT_FALSE(second.Active());

  TSender sender(AF_INET);
  sender.Send(FServer.BoundPort(), "<13>proxy: still here");
  ASSERT_TRUE(WaitFor(1));
  EXPECT_EQ(Snapshot().at(0).Msg.Msg.Content, "still here");
}

TEST_F(SyslogServerTest, ReactivatesOnTheSamePort) {
  const int port = FServer.BoundPort();
  FServer.SetActive(false);
  FServer.SetActive(false);  // idempotent
  EXPECT_FALSE(FServer.Active());

  // Deactivation frees the port on both families.
  for (const int family : {AF_INET, AF_INET6}) {
    if (family == AF_INET6 && !HaveIPv6Loopback()) continue;
    const int fd = BindWildcard(family, port);
    EXPECT_GE(fd, 0) << "port still held for family " << family;
    if (fd >= 0) ::close(fd);
  }

  FServer.DefaultPort = port;
  FServer.SetActive(true);
  EXPECT_TRUE(FServer.Active());
  EXPECT_EQ(FServer.BoundPort(), port);
  TSender sender(AF_INET);
  sender.Send(port, "<13>proxy: again");
  ASSERT_TRUE(WaitFor(1));
  EXPECT_EQ(Snapshot().at(0).Msg.Msg.Content, "again");
}

TEST_F(SyslogServerTest, HandlerExceptionDoesNotStopLaterDatagrams) {
  TSender sender(AF_INET);
  testing::internal::CaptureStderr();
  for (int i = 0; i < 5; ++i) sender.Send(FServer.BoundPort(), "<13>proxy: boom");
  sender.Send(FServer.BoundPort(), "<13>proxy: after");
  const bool arrived = WaitFor(1);
  FServer.SetActive(false);  // joins the listeners, so every count below is final
  const std::string log = testing::internal::GetCapturedStderr();
  ASSERT_TRUE(arrived);
  EXPECT_EQ(Snapshot().at(0).Msg.Msg.Content, "after");
  EXPECT_EQ(FServer.Received(), 6u);  // the failed ones were handed over too

  // A burst of failures makes one line at once and reports the rest when the receiver
  // stops, rather than a line each.
  std::size_t lines = 0;
  for (std::size_t at = log.find("Syslog handler failed"); at != std::string::npos;
       at = log.find("Syslog handler failed", at + 1)) {
    ++lines;
  }
  EXPECT_EQ(lines, 2u) << log;
  EXPECT_NE(log.find("(1 since the last report): EConvertError: bad datagram"), std::string::npos) << log;
  EXPECT_NE(log.find("4 more"), std::string::npos) << log;
}

TEST(SyslogServerBind, PortOutOfRangeRaises) {
  for (const int port : {70000, 65536, -1}) {
    TIdSyslogServer server(nullptr);
    server.DefaultPort = port;
    EXPECT_THROW(server.SetActive(true), ESocketError) << port;
    EXPECT_FALSE(server.Active());
  }
}

// When IPv4 binds but IPv6 cannot, nothing stays bound.
TEST(SyslogServerBind, FailedIPv6BindReleasesIPv4) {
  if (!HaveIPv6Loopback()) GTEST_SKIP() << "no IPv6";
  // A port free on both families, then held on IPv6 only.
  int port = 0, v6 = -1;
  for (int attempt = 0; attempt < 16 && v6 < 0; ++attempt) {
    const int v4 = BindWildcard(AF_INET, 0);
    ASSERT_GE(v4, 0);
    sockaddr_in a{};
    socklen_t len = sizeof a;
    ::getsockname(v4, reinterpret_cast<sockaddr*>(&a), &len);
    port = ntohs(a.sin_port);
    v6 = BindWildcard(AF_INET6, port);
    ::close(v4);
  }
  ASSERT_GE(v6, 0);

  TIdSyslogServer server(nullptr);
  server.DefaultPort = port;
  EXPECT_THROW(server.SetActive(true), ESocketError);
  EXPECT_FALSE(server.Active());
  ::close(v6);

  const int v4 = BindWildcard(AF_INET, port);
  EXPECT_GE(v4, 0) << "the IPv4 socket was left bound";
  if (v4 >= 0) ::close(v4);
}

}  // namespace
}  // namespace orv
