// TDateTime: days since 30 December 1899 as a double, the time of day as the fraction,
// always in local wall-clock time. Text renderings follow the system's fixed regional
// defaults: short date "dd.MM.yyyy", long time "HH:mm:ss".
#pragma once

#include <functional>
#include <string>
#include <string_view>

namespace orv {

using TDateTime = double;

struct DateParts {
  int Year = 1899, Month = 12, Day = 30;
  int Hour = 0, Minute = 0, Second = 0, Millisecond = 0;
};

// Raise EConvertError "Invalid argument to date encode" (or "... time encode") for a date
// or time that does not exist.
TDateTime EncodeDateTime(const DateParts& p);
TDateTime EncodeDate(int year, int month, int day);
DateParts DecodeDateTime(TDateTime value);
bool IsLeapYear(int year);
int DaysInMonth(int year, int month);

// The local clock. Tests may replace it; nullptr restores the real clock.
TDateTime Now();
void SetClockForTesting(std::function<TDateTime()> clock);

// Short date, a blank and long time; the date alone when the time is exactly midnight.
std::string DateTimeToStr(TDateTime value);

// Format patterns: yyyy yy MM M dd d HH hh H nn mm (minutes after an hour token) ss zzz;
// text in double or single quotes and every other character are copied.
std::string FormatDateTime(std::string_view format, TDateTime value);

// "yyyy-MM-dd[ HH:mm:ss[.ffffff]]" as a database sends it; raises EConvertError otherwise.
TDateTime SqlTextToDateTime(std::string_view text);

}  // namespace orv
