#include "extbridge/core/ExtHTTPServer.h"

#include <poll.h>
#include <sys/random.h>
#include <sys/socket.h>

#include <atomic>
#include <boost/asio/ip/tcp.hpp>
#include <boost/beast/core.hpp>
#include <boost/beast/http.hpp>
#include <chrono>
#include <sstream>
#include <thread>

#include "extbridge/core/ExtThread.h"
#include "platform/runtime/Paths.h"
#include "platform/text/Text.h"
#include "platform/web/HttpDate.h"

namespace orv {

namespace asio = boost::asio;
namespace beast = boost::beast;
namespace http = beast::http;
using tcp = asio::ip::tcp;

namespace {

constexpr int kIdleConnectionMS = 30000;        // an idle keep-alive connection is closed
constexpr std::size_t kBodyLimit = 32 << 20;    // largest request body accepted

std::string NewSessionID() {
  unsigned char bytes[16];
  std::size_t got = 0;
  while (got < sizeof bytes) {
    ssize_t n = ::getrandom(bytes + got, sizeof bytes - got, 0);
    if (n < 0) throw ESocketError("getrandom failed");
    got += static_cast<std::size_t>(n);
  }
  static constexpr char kHex[] = "0123456789ABCDEF";
  std::string id;
  for (unsigned char b : bytes) {
    id += kHex[b >> 4];
    id += kHex[b & 15];
  }
  return id;
}

// %XX decoding of a URL path ("+" stays a plus there).
std::string DecodePath(std::string_view path) {
  auto hex = [](char c) -> int {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    return -1;
  };
  std::string out;
  for (std::size_t i = 0; i < path.size(); ++i) {
    if (path[i] == '%' && i + 2 < path.size() && hex(path[i + 1]) >= 0 && hex(path[i + 2]) >= 0) {
      out += static_cast<char>(hex(path[i + 1]) * 16 + hex(path[i + 2]));
      i += 2;
    } else {
      out += path[i];
    }
  }
  return out;
}

THeaderList ParseCookies(std::string_view header) {
  THeaderList out;
  std::size_t start = 0;
  while (start < header.size()) {
    std::size_t end = header.find(';', start);
    if (end == std::string_view::npos) end = header.size();
    std::string part = Trim(header.substr(start, end - start));
    std::size_t eq = part.find('=');
    if (!part.empty())
      out.emplace_back(part.substr(0, eq), eq == std::string::npos ? "" : part.substr(eq + 1));
    start = end + 1;
  }
  return out;
}

TExtRequest ToExtRequest(const http::request<http::string_body>& req, const std::string& ip) {
  TExtRequest r;
  r.Method = std::string(req.method_string());
  std::string_view target(req.target().data(), req.target().size());
  std::size_t q = target.find('?');
  r.Document = DecodePath(target.substr(0, q));
  if (q != std::string_view::npos) r.UnparsedParams = std::string(target.substr(q + 1));
  for (const auto& field : req)
    r.RawHeaders.emplace_back(std::string(field.name_string()), std::string(field.value()));
  std::string contentType = LowerCase(TExtRequest::Find(r.RawHeaders, "Content-Type"));
  if (contentType.rfind("application/x-www-form-urlencoded", 0) == 0 && !req.body().empty()) {
    if (!r.UnparsedParams.empty()) r.UnparsedParams += '&';
    r.UnparsedParams += req.body();
  }
  for (const auto& [n, v] : r.RawHeaders)
    if (SameText(n, "Cookie")) {
      auto more = ParseCookies(v);
      r.Cookies.insert(r.Cookies.end(), more.begin(), more.end());
    }
  r.RemoteIP = ip;
  return r;
}

http::response<http::string_body> ToBeastResponse(TExtResponse& resp, unsigned version,
                                                  bool keepAlive, const std::string& software) {
  http::response<http::string_body> res;
  res.version(version);
  res.result(static_cast<unsigned>(resp.ResponseNo));
  if (!software.empty()) res.set(http::field::server, software);
  for (const auto& [n, v] : resp.CustomHeaders) res.insert(n, v);
  if (resp.ResponseNo != 304) {
    if (resp.ContentStream) {
      std::ostringstream body;
      body << resp.ContentStream->rdbuf();
      res.body() = body.str();
      resp.ContentStream.reset();
    } else {
      res.body() = resp.ContentText;
    }
    res.set(http::field::content_type,
            resp.ContentType.empty() ? "text/html; charset=utf-8" : resp.ContentType);
  }
  if (resp.LastModified) res.set(http::field::last_modified, FormatHttpDate(*resp.LastModified));
  res.keep_alive(keepAlive);
  res.prepare_payload();
  return res;
}

}  // namespace

std::vector<std::string> DefaultProtectedPaths() {
  return {"config.ini", "debuglog.txt", ExeFolder() + "log"};
}

// ---- session list ---------------------------------------------------------------------

TIdExtSessionList::~TIdExtSessionList() { Clear(); }

std::shared_ptr<TIdExtSession> TIdExtSessionList::CreateSession(const std::string& remoteIP,
                                                                const std::string& sessionID) {
  std::shared_ptr<TIdExtSession> session = FOwner->FExtSessionClass(this, sessionID, remoteIP);
  session->SetPaths();  // the session class's own paths, now that it is fully made
  std::lock_guard<std::mutex> guard(FLock);
  FSessions[sessionID] = session;
  return session;
}

std::shared_ptr<TIdExtSession> TIdExtSessionList::Find(const std::string& sessionID) {
  std::lock_guard<std::mutex> guard(FLock);
  auto it = FSessions.find(sessionID);
  if (it == FSessions.end() || it->second->LastTimeStamp == 0) return nullptr;
  it->second->LastTimeStamp = SessionClockMS();
  return it->second;
}

void TIdExtSessionList::PurgeStale(std::int64_t timeoutMS) {
  std::vector<std::shared_ptr<TIdExtSession>> dropped;
  {
    std::lock_guard<std::mutex> guard(FLock);
    std::int64_t now = SessionClockMS();
    for (auto it = FSessions.begin(); it != FSessions.end();) {
      std::int64_t last = it->second->LastTimeStamp;
      if (last == 0 || (timeoutMS > 0 && now - last > timeoutMS)) {
        dropped.push_back(std::move(it->second));
        it = FSessions.erase(it);
      } else {
        ++it;
      }
    }
  }
  // Sessions are destroyed outside the lock, once no request holds them.
}

void TIdExtSessionList::Clear() {
  std::map<std::string, std::shared_ptr<TIdExtSession>> all;
  {
    std::lock_guard<std::mutex> guard(FLock);
    all.swap(FSessions);
  }
}

std::size_t TIdExtSessionList::Count() const {
  std::lock_guard<std::mutex> guard(FLock);
  return FSessions.size();
}

// ---- server ---------------------------------------------------------------------------

struct TIdExtHTTPServer::Impl {
  explicit Impl(TIdExtHTTPServer& s) : server(s) {}

  void Start();
  void Stop();
  void AcceptLoop();
  void Serve(tcp::socket socket, std::uint64_t id);
  void ServeRequests(tcp::socket& socket);
  void PurgeLoop();

  TIdExtHTTPServer& server;
  asio::io_context ioc;
  std::unique_ptr<tcp::acceptor> acceptor;
  std::thread acceptThread;
  std::thread purgeThread;
  std::atomic<bool> active{false};
  std::uint16_t port = 0;

  // Guards fds, live and stopping: the accept thread registers connections, connection
  // threads deregister themselves, Stop shuts them down and waits for live to reach 0.
  std::mutex lock;
  std::condition_variable changed;
  std::map<std::uint64_t, int> fds;
  std::size_t live = 0;
  bool stopping = false;
};

void TIdExtHTTPServer::Impl::Start() {
  tcp::endpoint ep(asio::ip::make_address(server.BindAddress), server.DefaultPort);
  acceptor = std::make_unique<tcp::acceptor>(ioc);
  acceptor->open(ep.protocol());
  acceptor->set_option(asio::socket_base::reuse_address(true));
  acceptor->bind(ep);
  acceptor->listen(server.ListenQueue > 0 ? server.ListenQueue
                                          : asio::socket_base::max_listen_connections);
  port = acceptor->local_endpoint().port();
  {
    std::lock_guard<std::mutex> guard(lock);
    stopping = false;
  }
  active = true;
  acceptThread = std::thread([this] { AcceptLoop(); });
  purgeThread = std::thread([this] { PurgeLoop(); });
}

void TIdExtHTTPServer::Impl::Stop() {
  {
    std::lock_guard<std::mutex> guard(lock);
    stopping = true;
    for (const auto& [id, fd] : fds) ::shutdown(fd, SHUT_RDWR);
  }
  ::shutdown(acceptor->native_handle(), SHUT_RDWR);  // wakes the blocking accept
  changed.notify_all();
  acceptThread.join();
  purgeThread.join();
  {
    std::unique_lock<std::mutex> guard(lock);
    changed.wait(guard, [this] { return live == 0; });
  }
  boost::system::error_code ec;
  acceptor->close(ec);
  acceptor.reset();
  active = false;
}

void TIdExtHTTPServer::Impl::AcceptLoop() {
  std::uint64_t nextId = 0;
  for (;;) {
    boost::system::error_code ec;
    tcp::socket socket(ioc);
    acceptor->accept(socket, ec);
    {
      std::lock_guard<std::mutex> guard(lock);
      if (stopping) return;
    }
    if (ec) {
      std::this_thread::sleep_for(std::chrono::milliseconds(10));  // out of descriptors
      continue;
    }
    std::uint64_t id = ++nextId;
    {
      std::lock_guard<std::mutex> guard(lock);
      if (server.MaxConnections > 0 && live >= static_cast<std::size_t>(server.MaxConnections)) {
        // Over the limit: refused at once rather than queued behind requests that may wait.
        static constexpr char kBusy[] =
            "HTTP/1.1 503 Service Unavailable\r\nContent-Length: 0\r\nConnection: close\r\n\r\n";
        asio::write(socket, asio::buffer(kBusy, sizeof kBusy - 1), ec);
        continue;
      }
      ++live;
      fds[id] = socket.native_handle();
    }
    std::thread([this, s = std::move(socket), id]() mutable { Serve(std::move(s), id); }).detach();
  }
}

void TIdExtHTTPServer::Impl::ServeRequests(tcp::socket& socket) {
  boost::system::error_code ec;
  std::string ip;
  auto remote = socket.remote_endpoint(ec);
  if (!ec) ip = remote.address().to_string();
  beast::flat_buffer buffer;
  for (;;) {
    if (buffer.size() == 0) {
      pollfd pfd{socket.native_handle(), POLLIN, 0};
      if (::poll(&pfd, 1, kIdleConnectionMS) <= 0) break;
    }
    http::request_parser<http::string_body> parser;
    parser.body_limit(kBodyLimit);
    http::read(socket, buffer, parser, ec);
    if (ec) {
      if (ec != http::error::end_of_stream && ec != asio::error::eof &&
          ec != asio::error::connection_reset && ec != asio::error::shut_down) {
        http::response<http::string_body> bad{http::status::bad_request, 11};
        bad.keep_alive(false);
        bad.prepare_payload();
        http::write(socket, bad, ec);
      }
      break;
    }
    const auto& req = parser.get();
    TExtRequest request = ToExtRequest(req, ip);
    TExtResponse response;
    try {
      SetCurrentExtApplication(server.Application);
      if (server.OnCommand)
        server.OnCommand(request, response);
      else
        server.DispatchToSession(request, response);
    } catch (const std::exception& e) {
      if (server.OnException) server.OnException(e);
      response = TExtResponse{};
      response.ResponseNo = 500;
      response.ContentType = "text/plain; charset=utf-8";
      response.ContentText = e.what();
    }
    SetCurrentSession(nullptr);
    SetCurrentExtApplication(nullptr);
    bool keepAlive = req.keep_alive();
    auto res = ToBeastResponse(response, req.version(), keepAlive, server.ServerSoftware);
    http::write(socket, res, ec);
    if (ec || !keepAlive) break;
  }
}

void TIdExtHTTPServer::Impl::Serve(tcp::socket socket, std::uint64_t id) {
  boost::system::error_code ec;
  try {
    ServeRequests(socket);
  } catch (const std::exception&) {
    // A reply that could not be built or sent ends its connection; the server goes on.
  }
  {
    std::lock_guard<std::mutex> guard(lock);
    fds.erase(id);
    socket.shutdown(tcp::socket::shutdown_both, ec);
    socket.close(ec);
    --live;
    // Notified under the lock: Stop may free this object as soon as live reaches 0.
    changed.notify_all();
  }
}

void TIdExtHTTPServer::Impl::PurgeLoop() {
  std::unique_lock<std::mutex> guard(lock);
  while (!stopping) {
    changed.wait_for(guard, std::chrono::seconds(1));
    if (stopping) break;
    guard.unlock();
    server.FSessionList.PurgeStale(server.SessionTimeout);
    guard.lock();
  }
}

TIdExtHTTPServer::TIdExtHTTPServer(TIdExtSessionClass sessionClass)
    : FExtSessionClass(std::move(sessionClass)),
      FSessionList(this),
      FImpl(std::make_unique<Impl>(*this)) {}

TIdExtHTTPServer::~TIdExtHTTPServer() {
  SetActive(false);
  FSessionList.Clear();
}

void TIdExtHTTPServer::SetActive(bool active) {
  if (active == FImpl->active) return;
  if (active)
    FImpl->Start();
  else
    FImpl->Stop();
}

bool TIdExtHTTPServer::Active() const { return FImpl->active; }

std::uint16_t TIdExtHTTPServer::BoundPort() const { return FImpl->port; }

void TIdExtHTTPServer::DispatchToSession(TExtRequest& request, TExtResponse& response) {
  std::shared_ptr<TIdExtSession> session;
  if (SessionState) {
    for (const auto& [n, v] : request.Cookies)
      if (n == kSessionCookie && (session = FSessionList.Find(v))) break;
    if (!session && AutoStartSession) {
      std::string id = NewSessionID();
      session = FSessionList.CreateSession(request.RemoteIP, id);
      response.CustomHeaders.emplace_back(
          "Set-Cookie", std::string(kSessionCookie) + "=" + id + "; Path=/; HttpOnly");
    }
  }
  if (!session) {
    response.ResponseNo = 404;
    return;
  }
  std::lock_guard<std::mutex> turn(session->RequestLock);
  session->HandleRequest(request, response);
  SetCurrentSession(nullptr);
}

// ---- application ----------------------------------------------------------------------

TIdExtApplication::TIdExtApplication(std::string title, TIdExtSessionClass sessionClass,
                                     std::uint16_t port, std::uint32_t maxIdleMS,
                                     int maxConns)
    : Title(std::move(title)),
      FServer(std::make_unique<TIdExtHTTPServer>(std::move(sessionClass))) {
  FServer->SessionTimeout = maxIdleMS;
  FServer->MaxConnections = maxConns;
  FServer->ServerSoftware = Title;
  FServer->DefaultPort = port;
  FServer->Application = this;
}

TIdExtApplication::~TIdExtApplication() { FServer->SetActive(false); }

void TIdExtApplication::Run() {
  FServer->SetActive(true);
  std::unique_lock<std::mutex> guard(FRunLock);
  FRunDone.wait(guard, [this] { return FTerminated; });
}

void TIdExtApplication::Terminate() {
  {
    std::lock_guard<std::mutex> guard(FRunLock);
    FTerminated = true;
  }
  FRunDone.notify_all();
}

}  // namespace orv
