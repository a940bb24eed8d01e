#include "platform/web/HttpDate.h"

#include <array>
#include <cctype>
#include <cstdio>
#include <vector>

namespace orv {
namespace {

constexpr std::array<const char*, 12> kMonths = {"Jan", "Feb", "Mar", "Apr", "May", "Jun",
                                                 "Jul", "Aug", "Sep", "Oct", "Nov", "Dec"};
constexpr std::array<const char*, 7> kDays = {"Sun", "Mon", "Tue", "Wed", "Thu", "Fri", "Sat"};

std::vector<std::string_view> Tokens(std::string_view text) {
  std::vector<std::string_view> out;
  std::size_t i = 0;
  while (i < text.size()) {
    while (i < text.size() && (text[i] == ' ' || text[i] == ',' || text[i] == '-')) ++i;
    std::size_t start = i;
    while (i < text.size() && text[i] != ' ' && text[i] != ',' && text[i] != '-') ++i;
    if (i > start) out.push_back(text.substr(start, i - start));
  }
  return out;
}

std::optional<int> Number(std::string_view t) {
  if (t.empty() || t.size() > 4) return std::nullopt;
  int v = 0;
  for (char c : t) {
    if (!std::isdigit(static_cast<unsigned char>(c))) return std::nullopt;
    v = v * 10 + (c - '0');
  }
  return v;
}

std::optional<int> Month(std::string_view t) {
  for (std::size_t m = 0; m < kMonths.size(); ++m)
    if (t.size() == 3 && std::string_view(kMonths[m]) == t) return static_cast<int>(m);
  return std::nullopt;
}

bool Clock(std::string_view t, int& h, int& mi, int& s) {
  return t.size() == 8 && t[2] == ':' && t[5] == ':' &&
         Number(t.substr(0, 2)).has_value() && Number(t.substr(3, 2)).has_value() &&
         Number(t.substr(6, 2)).has_value() &&
         ((h = *Number(t.substr(0, 2))), (mi = *Number(t.substr(3, 2))),
          (s = *Number(t.substr(6, 2))), h < 24 && mi < 60 && s < 61);
}

// Days from 1970-01-01 to the given civil date (proleptic Gregorian).
long long DaysFromCivil(int y, int m, int d) {
  y -= m <= 2;
  const long long era = (y >= 0 ? y : y - 399) / 400;
  const long long yoe = y - era * 400;
  const long long doy = (153 * (m + (m > 2 ? -3 : 9)) + 2) / 5 + d - 1;
  const long long doe = yoe * 365 + yoe / 4 - yoe / 100 + doy;
  return era * 146097 + doe - 719468;
}

}  // namespace

std::optional<std::time_t> ParseHttpDate(std::string_view text) {
  auto tok = Tokens(text);
  int day = 0, month = 0, year = 0, h = 0, mi = 0, s = 0;
  if (tok.size() == 6 && tok[5] == "GMT") {
    // RFC 1123 "Sun, 06 Nov 1994 08:49:37 GMT" and RFC 850 "Sunday, 06-Nov-94 08:49:37 GMT".
    auto d = Number(tok[1]);
    auto m = Month(tok[2]);
    auto y = Number(tok[3]);
    if (!d || !m || !y || !Clock(tok[4], h, mi, s)) return std::nullopt;
    day = *d, month = *m, year = *y;
    if (tok[3].size() == 2) year += year < 70 ? 2000 : 1900;
  } else if (tok.size() == 5) {
    // asctime "Sun Nov  6 08:49:37 1994".
    auto m = Month(tok[1]);
    auto d = Number(tok[2]);
    auto y = Number(tok[4]);
    if (!d || !m || !y || !Clock(tok[3], h, mi, s)) return std::nullopt;
    day = *d, month = *m, year = *y;
  } else {
    return std::nullopt;
  }
  if (day < 1 || day > 31) return std::nullopt;
  long long days = DaysFromCivil(year, month + 1, day);
  return static_cast<std::time_t>(days * 86400 + h * 3600 + mi * 60 + s);
}

std::string FormatHttpDate(std::time_t utcSeconds) {
  std::tm tm{};
  gmtime_r(&utcSeconds, &tm);
  char buf[40];
  std::snprintf(buf, sizeof buf, "%s, %02d %s %04d %02d:%02d:%02d GMT", kDays[tm.tm_wday],
                tm.tm_mday, kMonths[tm.tm_mon], tm.tm_year + 1900, tm.tm_hour, tm.tm_min,
                tm.tm_sec);
  return buf;
}

}  // namespace orv
