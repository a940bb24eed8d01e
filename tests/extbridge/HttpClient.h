// A minimal HTTP/1.1 client for the black-box tests: one request per connection.
#pragma once

#include <cstdint>
#include <string>
#include <utility>
#include <vector>

namespace orv::test {

struct HttpReply {
  int status = 0;
  std::vector<std::pair<std::string, std::string>> headers;
  std::string body;
  std::string Header(const std::string& name) const;  // case-insensitive; empty when absent
};

// Sends `method target` with the extra header lines and body; the reply is read to the end.
HttpReply HttpRequest(std::uint16_t port, const std::string& method, const std::string& target,
                      const std::vector<std::pair<std::string, std::string>>& headers = {},
                      const std::string& body = "");

// Sends `text` as it is and returns everything the server answers until it closes.
std::string RawExchange(std::uint16_t port, const std::string& text);

// A connection that stays open, idle, until the object goes.
class IdleConnection {
 public:
  explicit IdleConnection(std::uint16_t port);
  ~IdleConnection();
  IdleConnection(const IdleConnection&) = delete;
  IdleConnection& operator=(const IdleConnection&) = delete;

 private:
  int fd_;
};

}  // namespace orv::test
