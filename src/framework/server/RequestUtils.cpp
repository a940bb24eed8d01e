#include "framework/server/RequestUtils.h"

#include "extbridge/core/HttpExchange.h"
#include "extbridge/core/JSEncoding.h"
#include "framework/server/TextUtils.h"
#include "platform/text/Text.h"
#include "platform/web/UrlCoding.h"

namespace orv {

std::string ParamValue(const std::vector<std::string>& params, std::string_view name) {
  for (const std::string& line : params) {
    std::size_t eq = line.find('=');
    if (std::string_view(line).substr(0, eq) != name) continue;
    return eq == std::string::npos ? "" : PercentDecode(line.substr(eq + 1));
  }
  return {};
}

std::string SessionIdFromParams(const std::vector<std::string>& params) {
  std::string id = ParamValue(params, "_S_ID");
  if (!id.empty()) return id;
  std::string posted = ParamValue(params, "_fp_");
  std::size_t at = posted.find("_S_ID");
  if (at == std::string::npos) return {};
  std::size_t start = at + 6;  // past "_S_ID="
  if (start > posted.size()) return {};
  std::size_t end = posted.find('&', start);
  return posted.substr(start, end == std::string::npos ? std::string::npos : end - start);
}

void ParseRequestCookies(TExtRequest& request) {
  request.Cookies.clear();
  for (const auto& [name, value] : request.RawHeaders) {
    if (!SameText(name, "cookie")) continue;
    std::string rest = Trim(value);
    while (!rest.empty()) {
      std::size_t semi = rest.find(';');
      std::string part = Trim(rest.substr(0, semi));
      rest = semi == std::string::npos ? "" : Trim(rest.substr(semi + 1));
      if (part.empty()) continue;
      std::size_t eq = part.find('=');
      request.Cookies.emplace_back(Trim(part.substr(0, eq)),
                                   eq == std::string::npos ? "" : part.substr(eq + 1));
    }
  }
}

bool IsTextContentType(std::string_view contentType) {
  return contentType.size() >= 4 && SameText(contentType.substr(0, 4), "text");
}

std::string StripNameBrackets(std::string_view text) {
  std::string out;
  out.reserve(text.size());
  for (char c : text)
    if (c != kNameBracket) out += c;
  return out;
}

std::string ObjectMarker(std::string_view name) { return "/*[" + std::string(name) + "]*/"; }

std::string DateTimeToStamp14(TDateTime value) { return FormatDateTime("yyyyMMddHHnnss", value); }

TDateTime Stamp14ToDateTime(std::string_view text) {
  if (text.size() != 14) return 0;
  auto part = [&](std::size_t at, std::size_t len) {
    std::string_view s = text.substr(at, len);
    return IsAllDigits(s) ? std::stoi(std::string(s)) : -1;
  };
  int year = part(0, 4), month = part(4, 2), day = part(6, 2);
  if (year < 0 || month < 0 || day < 0) return 0;
  TDateTime date = EncodeDate(year, month, day);
  int hour = part(8, 2), minute = part(10, 2), second = part(12, 2);
  if (hour < 0 || minute < 0 || second < 0) return date;
  DateParts p = DecodeDateTime(date);
  p.Hour = hour;
  p.Minute = minute;
  p.Second = second;
  return EncodeDateTime(p);
}

}  // namespace orv
