/*
 * Converts between a clock, counted in seconds from the start of 2000, and calendar fields in
 * local time, and formats those fields as text. SetTime fills the fields from a clock and a time
 * difference in hours; GetTime reverses it, but only for a date that ProperDate accepts.
 * CorrectDayOfTheWeek chains the two, and the text methods read the fields as they stand.
 */
#include "services/values/ocalendar_time.h"

#include <cstdio>
#include <cstdlib>

#include "runtime/libc/console_stream.h"
#include "runtime/log/osyslog.h"

namespace {

// Index 0 is Sunday, matching the dayOfWeek that SetTime computes. Months count from 1, so their
// table is read at month - 1.
constexpr const char* kDayNames[7] = {"Sun", "Mon", "Tue", "Wed", "Thu", "Fri", "Sat"};
constexpr const char* kMonthNames[12] = {"Jan", "Feb", "Mar", "Apr", "May", "Jun",
                                         "Jul", "Aug", "Sep", "Oct", "Nov", "Dec"};
constexpr int32_t kEpochYear = 2000;

int32_t DaysOfYear(int32_t year) { return IsLeapYear(year) ? 366 : 365; }

bool DayOfWeekValid(int32_t d) { return d >= 0 && d <= 6; }
bool MonthValid(int32_t m) { return m >= 1 && m <= 12; }

}  // namespace

bool IsLeapYear(int32_t year) { return (year % 4 == 0 && year % 100 != 0) || year % 400 == 0; }

// The month must be 1 to 12, since it indexes the table unchecked; ProperDate tests it before
// calling here.
int32_t DaysOfMonth(int32_t year, int32_t month) {
  static constexpr int32_t kDays[12] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
  if (month == 2) return IsLeapYear(year) ? 29 : 28;
  return kDays[month - 1];
}

int OCalendarTime::SetTime(int32_t clock, int8_t dif) {
  // Refused before any field is written, so the object keeps its old date.
  if (!ValidTimeDif(dif)) return oINVALID_ARG;
  // Wide arithmetic: a clock near the end of its range plus the zone must not overflow.
  const int64_t local = int64_t{clock} + int64_t{dif} * 3600;
  timeDif = dif;
  second = static_cast<int32_t>(local % 60);
  minute = static_cast<int32_t>((local / 60) % 60);
  hour = static_cast<int32_t>((local / 3600) % 24);
  int64_t days = local / 86400;
  dayOfWeek = static_cast<int32_t>((days + 6) % 7);  // 2000-01-01 was a Saturday

  int32_t y = kEpochYear;
  // A remainder of 366 or more passes the end of any year, leap or not. Exactly 365 is left for
  // the test below, because it is still 31 December in a leap year.
  while (days >= 366) {
    days -= DaysOfYear(y);
    ++y;
  }
  // In a common year, 365 days left means 1 January of the next. Day 731 leaves 365 after 2000 is
  // taken off, and so becomes 2002-01-01.
  if (days == 365 && !IsLeapYear(y)) {
    ++y;
    days = 0;
  }
  int32_t m = 1;
  // Day 59 of 2000 loses 31 for January; the 28 left is less than February's 29, giving 29
  // February.
  while (m <= 12 && days >= DaysOfMonth(y, m)) {
    days -= DaysOfMonth(y, m);
    ++m;
  }
  month = m;
  day = static_cast<int32_t>(days + 1);
  year = y - kEpochYear;
  return 0;
}

bool OCalendarTime::ProperDate() const {
  if (!ValidTimeDif(timeDif)) return false;
  if (second < 0 || second > 59 || minute < 0 || minute > 59 || hour < 0 || hour > 23) return false;
  // The year is an offset, so 1 to 66 means 2001 to 2066. That bound also keeps the clock GetTime
  // computes within 32 bits.
  if (day < 1 || day > 31 || !MonthValid(month) || year < 1 || year > 66) return false;
  return day <= DaysOfMonth(year + kEpochYear, month);
}

int OCalendarTime::GetTime(int32_t* clock, int8_t* dif) const {
  if (!ProperDate()) return oFAIL;
  int64_t days = day - 1;
  for (int32_t m = 1; m < month; ++m) days += DaysOfMonth(year + kEpochYear, m);
  for (int32_t y = kEpochYear; y < year + kEpochYear; ++y) days += DaysOfYear(y);
  // The difference is taken off again to undo SetTime: 2001-01-01 00:00:00 at +9 is 366 days,
  // 31622400 seconds, less 32400, giving 31590000.
  const int64_t seconds = second + 60 * minute + 3600 * hour + 86400 * days - 3600 * timeDif;
  *clock = static_cast<int32_t>(seconds);
  *dif = timeDif;
  return 0;
}

int OCalendarTime::GetTime(OTime* time) const {
  int32_t clock = 0;
  int8_t dif = 0;
  int status = GetTime(&clock, &dif);
  if (status == 0) *time = OTime(clock, dif);
  return status;
}

OTime OCalendarTime::AsTime() const {
  OTime time;
  (void)GetTime(&time);  // an improper date leaves the default time, as comparisons want
  return time;
}

// ProperDate ignores dayOfWeek, so a wrong one doesn't stop the round trip, which rewrites the
// other fields with the same values.
int OCalendarTime::CorrectDayOfTheWeek() {
  int32_t clock = 0;
  int8_t dif = 0;
  if (GetTime(&clock, &dif) != 0) return oFAIL;
  (void)SetTime(clock, dif);  // a proper date has a valid time zone: the set succeeds
  return 0;
}

// Checks just the two fields that index the name tables; null means both can be used.
const char* OCalendarTime::PrintFault() const {
  if (!DayOfWeekValid(dayOfWeek)) return "OCalendarTime::Print() : Invalid day of the week.";
  if (!MonthValid(month)) return "OCalendarTime::Print() : Invalid month.";
  return nullptr;
}

void OCalendarTime::Print() const {
  if (const char* fault = PrintFault()) {
    ConsoleOut() << fault << '\n';
    return;
  }
  ConsolePrintf("%s ", kDayNames[dayOfWeek]);
  ConsolePrintf("%s ", kMonthNames[month - 1]);
  ConsolePrintf("%02d ", day);
  ConsolePrintf("%02d:%02d:%02d ", hour, minute, second);
  ConsolePrintf("%4d", year + kEpochYear);
  ConsolePrintf("\n");
}

void OCalendarTime::Sprint(char* buffer) const {
  if (const char* fault = PrintFault()) {
    ConsoleOut() << fault << '\n';
    return;
  }
  // With in-range fields the text takes 26 bytes, counting the newline and the terminator.
  std::sprintf(buffer, "%s %s %02d %02d:%02d:%02d %4d\n", kDayNames[dayOfWeek],
               kMonthNames[month - 1], day, hour, minute, second, year + kEpochYear);
}

void OCalendarTime::RFC2822(char* buffer) const {
  if (!DayOfWeekValid(dayOfWeek)) {
    osyslog(1, "OCalendarTime::RFC2822() : Invalid day of week");
    buffer[0] = '\0';
    return;
  }
  if (!MonthValid(month)) {
    osyslog(1, "OCalendarTime::RFC2822() : Invalid month");
    buffer[0] = '\0';
    return;
  }
  // The sign is printed apart from the digits so that the zone keeps four of them: -5 becomes
  // -0500. In-range fields need at most 32 bytes with the terminator.
  std::sprintf(buffer, "%s, %d %s %04d %02d:%02d:%02d %c%04d", kDayNames[dayOfWeek], day,
               kMonthNames[month - 1], year + kEpochYear, hour, minute, second,
               timeDif >= 0 ? '+' : '-', std::abs(timeDif) * 100);
}
