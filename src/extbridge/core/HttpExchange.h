// One HTTP request and its reply as the bridge sees them, free of the HTTP library's types.
#pragma once

#include <cstdint>
#include <ctime>
#include <istream>
#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

namespace orv {

using THeaderList = std::vector<std::pair<std::string, std::string>>;

struct TExtRequest {
  std::string Method;          // "GET", "POST", ...
  std::string Document;        // URL path, percent-decoded, with its leading "/"
  std::string UnparsedParams;  // query text, then an urlencoded body, joined by "&"; raw
  THeaderList RawHeaders;
  THeaderList CustomHeaders;
  THeaderList Cookies;  // name, value
  std::string RemoteIP;

  // The first header of that name (case-insensitive) in `headers`; empty when absent.
  static std::string Find(const THeaderList& headers, const std::string& name);
};

struct TExtResponse {
  int ResponseNo = 200;
  std::string ContentText;
  std::unique_ptr<std::istream> ContentStream;  // sent and freed after the reply
  std::int64_t ContentLength = -1;
  std::string ContentType;
  std::optional<std::time_t> LastModified;  // UTC seconds
  THeaderList CustomHeaders;                 // extra reply headers (Set-Cookie, ...)
};

}  // namespace orv
