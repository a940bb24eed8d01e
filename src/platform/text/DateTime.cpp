#include "platform/text/DateTime.h"

#include <cmath>
#include <cstdio>
#include <ctime>
#include <mutex>

#include "platform/runtime/Exception.h"

namespace orv {
namespace {

// Days from 1970-01-01 to y-m-d in the proleptic Gregorian calendar.
long long DaysFromCivil(int y, int m, int d) {
  y -= m <= 2;
  const long long era = (y >= 0 ? y : y - 399) / 400;
  const unsigned yoe = static_cast<unsigned>(y - era * 400);
  const unsigned doy = (153 * (m + (m > 2 ? -3 : 9)) + 2) / 5 + d - 1;
  const unsigned doe = yoe * 365 + yoe / 4 - yoe / 100 + doy;
  return era * 146097 + static_cast<long long>(doe) - 719468;
}

void CivilFromDays(long long z, int& y, int& m, int& d) {
  z += 719468;
  const long long era = (z >= 0 ? z : z - 146096) / 146097;
  const unsigned doe = static_cast<unsigned>(z - era * 146097);
  const unsigned yoe = (doe - doe / 1460 + doe / 36524 - doe / 146096) / 365;
  const long long yy = static_cast<long long>(yoe) + era * 400;
  const unsigned doy = doe - (365 * yoe + yoe / 4 - yoe / 100);
  const unsigned mp = (5 * doy + 2) / 153;
  d = static_cast<int>(doy - (153 * mp + 2) / 5 + 1);
  m = static_cast<int>(mp < 10 ? mp + 3 : mp - 9);
  y = static_cast<int>(yy + (m <= 2));
}

constexpr long long kDelphiEpochOffset = 25569;  // 1970-01-01 as a TDateTime day number
constexpr double kMsPerDay = 86400000.0;

// Guards the test clock, which a test may set while service threads read it.
std::mutex g_clockLock;
std::function<TDateTime()> g_clock;

std::string Pad(int value, int width) {
  char buf[16];
  std::snprintf(buf, sizeof buf, "%0*d", width, value);
  return buf;
}

}  // namespace

bool IsLeapYear(int year) { return (year % 4 == 0 && year % 100 != 0) || year % 400 == 0; }

int DaysInMonth(int year, int month) {
  static const int kDays[] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
  return month == 2 && IsLeapYear(year) ? 29 : kDays[month - 1];
}

TDateTime EncodeDateTime(const DateParts& p) {
  if (p.Year < 1 || p.Year > 9999 || p.Month < 1 || p.Month > 12 || p.Day < 1 || p.Day > DaysInMonth(p.Year, p.Month))
    throw EConvertError("Invalid argument to date encode");
  if (p.Hour < 0 || p.Hour > 23 || p.Minute < 0 || p.Minute > 59 || p.Second < 0 || p.Second > 59 ||
      p.Millisecond < 0 || p.Millisecond > 999)
    throw EConvertError("Invalid argument to time encode");
  const double day = static_cast<double>(DaysFromCivil(p.Year, p.Month, p.Day) + kDelphiEpochOffset);
  const double ms = ((p.Hour * 60.0 + p.Minute) * 60.0 + p.Second) * 1000.0 + p.Millisecond;
  return day + ms / kMsPerDay;
}

TDateTime EncodeDate(int year, int month, int day) {
  return EncodeDateTime(DateParts{year, month, day});
}

DateParts DecodeDateTime(TDateTime value) {
  // Round to whole milliseconds first, so 10:20:30 does not come back as 10:20:29.999.
  const long long totalMs = std::llround(value * kMsPerDay);
  long long day = totalMs / 86400000LL;
  long long msOfDay = totalMs % 86400000LL;
  if (msOfDay < 0) { msOfDay += 86400000LL; --day; }
  DateParts p;
  CivilFromDays(day - kDelphiEpochOffset, p.Year, p.Month, p.Day);
  p.Hour = static_cast<int>(msOfDay / 3600000);
  p.Minute = static_cast<int>(msOfDay / 60000 % 60);
  p.Second = static_cast<int>(msOfDay / 1000 % 60);
  p.Millisecond = static_cast<int>(msOfDay % 1000);
  return p;
}

TDateTime Now() {
  {
    std::lock_guard lock(g_clockLock);
    if (g_clock) return g_clock();
  }
  timespec ts{};
  clock_gettime(CLOCK_REALTIME, &ts);
  std::tm tm{};
  localtime_r(&ts.tv_sec, &tm);
  return EncodeDateTime(DateParts{tm.tm_year + 1900, tm.tm_mon + 1, tm.tm_mday, tm.tm_hour, tm.tm_min,
                                  tm.tm_sec, static_cast<int>(ts.tv_nsec / 1000000)});
}

void SetClockForTesting(std::function<TDateTime()> clock) {
  std::lock_guard lock(g_clockLock);
  g_clock = std::move(clock);
}

std::string DateTimeToStr(TDateTime value) {
  const DateParts p = DecodeDateTime(value);
  if (p.Hour == 0 && p.Minute == 0 && p.Second == 0 && p.Millisecond == 0) return FormatDateTime("dd.MM.yyyy", value);
  return FormatDateTime("dd.MM.yyyy HH:mm:ss", value);
}

std::string FormatDateTime(std::string_view format, TDateTime value) {
  const DateParts p = DecodeDateTime(value);
  std::string out;
  bool afterHour = false;  // "mm" right after an hour token means minutes
  std::size_t i = 0;
  auto run = [&](char c) {
    std::size_t n = 0;
    while (i + n < format.size() && (format[i + n] == c || format[i + n] == c - 'a' + 'A' ||
                                     format[i + n] == c - 'A' + 'a')) ++n;
    return n;
  };
  while (i < format.size()) {
    const char c = format[i];
    if (c == '"' || c == '\'') {
      const std::size_t end = format.find(c, i + 1);
      const std::size_t stop = end == std::string_view::npos ? format.size() : end;
      out.append(format.substr(i + 1, stop - i - 1));
      i = stop + 1;
      continue;
    }
    const char lc = static_cast<char>(c | 0x20);
    std::size_t n = (lc >= 'a' && lc <= 'z') ? run(lc) : 0;
    switch (lc) {
      case 'y': out += n <= 2 ? Pad(p.Year % 100, 2) : Pad(p.Year, 4); break;
      case 'm':
        if (afterHour) { out += n >= 2 ? Pad(p.Minute, 2) : std::to_string(p.Minute); afterHour = false; }
        else out += n >= 2 ? Pad(p.Month, 2) : std::to_string(p.Month);
        break;
      case 'd': out += n >= 2 ? Pad(p.Day, 2) : std::to_string(p.Day); break;
      case 'h': out += n >= 2 ? Pad(p.Hour, 2) : std::to_string(p.Hour); afterHour = true; break;
      case 'n': out += n >= 2 ? Pad(p.Minute, 2) : std::to_string(p.Minute); break;
      case 's': out += n >= 2 ? Pad(p.Second, 2) : std::to_string(p.Second); break;
      case 'z': out += n >= 3 ? Pad(p.Millisecond, 3) : std::to_string(p.Millisecond); break;
      default: out += c; n = 1; break;
    }
    i += n;
  }
  return out;
}

TDateTime SqlTextToDateTime(std::string_view text) {
  DateParts p;
  int consumed = 0;
  const std::string s(text);
  const int fields = std::sscanf(s.c_str(), "%4d-%2d-%2d%n", &p.Year, &p.Month, &p.Day, &consumed);
  if (fields != 3) throw EConvertError("'" + s + "' is not a valid date and time");
  if (p.Year == 0 && p.Month == 0 && p.Day == 0) return 0;  // the server's zero date: no date at all
  if (static_cast<std::size_t>(consumed) < s.size()) {
    int micro = 0;
    char dot = 0;
    const int tf = std::sscanf(s.c_str() + consumed, " %2d:%2d:%2d%c%6d", &p.Hour, &p.Minute, &p.Second, &dot, &micro);
    if (tf < 3) throw EConvertError("'" + s + "' is not a valid date and time");
    if (tf == 5 && dot == '.') p.Millisecond = micro / 1000;
  }
  return EncodeDateTime(p);
}

}  // namespace orv
