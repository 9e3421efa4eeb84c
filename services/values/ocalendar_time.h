// OCalendarTime: an OTime broken into calendar fields (years counted from 2000), with its printed
// forms. A plain copyable value; a default one has every field 0 and the time zone unset.
#pragma once

#include <cstdint>

#include "services/values/otime.h"

class OCalendarTime {
 public:
  OCalendarTime() = default;
  // An invalid time zone leaves the date unset (not proper), which is all a constructor can say.
  OCalendarTime(int32_t clock, int8_t timeDif) { (void)SetTime(clock, timeDif); }
  explicit OCalendarTime(const OTime& time) { (void)SetTime(time); }

  // 4 when timeDif lies outside -12..12 (nothing changes), else 0.
  [[nodiscard]] int SetTime(int32_t clock, int8_t timeDif);
  [[nodiscard]] int SetTime(const OTime& time) {
    return SetTime(time.GetClock(), time.GetTimeDif());
  }
  // 2 unless the date is proper, else 0.
  [[nodiscard]] int GetTime(int32_t* clock, int8_t* timeDif) const;
  [[nodiscard]] int GetTime(OTime* time) const;
  // A date of the years 2001 to 2066 with fields in range and a valid time zone.
  bool ProperDate() const;
  // Recomputes the day of the week from the date; 2 when the date is not proper.
  [[nodiscard]] int CorrectDayOfTheWeek();

  // Sides that are not proper compare as the default OTime.
  friend bool operator<(const OCalendarTime& a, const OCalendarTime& b) {
    return a.AsTime() < b.AsTime();
  }
  friend bool operator<=(const OCalendarTime& a, const OCalendarTime& b) {
    return a.AsTime() <= b.AsTime();
  }
  friend bool operator>(const OCalendarTime& a, const OCalendarTime& b) {
    return a.AsTime() > b.AsTime();
  }
  friend bool operator>=(const OCalendarTime& a, const OCalendarTime& b) {
    return a.AsTime() >= b.AsTime();
  }
  friend bool operator==(const OCalendarTime&, const OCalendarTime&) = default;

  // "Sat Jan 01 09:00:00 2000" and a newline on the console.
  void Print() const;
  // The same text into buffer (at least 32 bytes).
  void Sprint(char* buffer) const;
  // "Sat, 1 Jan 2000 09:00:00 +0900" into buffer (at least 32 bytes).
  void RFC2822(char* buffer) const;

  int32_t year = 0;  // years since 2000
  int32_t month = 0;
  int32_t day = 0;
  int32_t hour = 0;
  int32_t minute = 0;
  int32_t second = 0;
  int32_t dayOfWeek = 0;
  int8_t timeDif = OTime::kUnsetTimeDif;

 private:
  OTime AsTime() const;
  // The console line naming a day of the week or month that cannot be printed; null when both
  // are in range. Print and Sprint share it.
  const char* PrintFault() const;
};

bool IsLeapYear(int32_t year);
// Days of a month (1..12) of a full year.
int32_t DaysOfMonth(int32_t year, int32_t month);
