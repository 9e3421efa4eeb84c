/*
 * Checks how OCalendarTime turns a clock in seconds into calendar fields, back again and into
 * text, and how OTime moves between its clock and local time. Clock 0 is midnight on 1 January
 * 2000, and the time difference in hours is added to reach the local fields. Both types accept
 * differences from -12 to 12 and use 127 for unset. Breaking a clock into fields works for dates
 * in 2000 too, but turning such fields back into a clock is refused.
 */
#include <gtest/gtest.h>

#include <string>

#include "services/values/ocalendar_time.h"
#include "services/values/otime.h"
#include "tests/support/fake_kernel.h"

namespace {

struct Conversion {
  int32_t clock;
  int8_t timeDif;
  const char* sprinted;
  int32_t dayOfWeek;
  // 0 when the fields convert back, 2 when the date is not proper.
  int getTimeStatus;
};

TEST(CalendarTimeTest, ClockBrokenIntoFieldsAndBack) {
  // clang-format off
  const Conversion cases[] = {
      {0, 0, "Sat Jan 01 00:00:00 2000\n", 6, 2},             // 2000 is not a proper year
      {86400 * 366, 0, "Mon Jan 01 00:00:00 2001\n", 1, 0},
      {0, 9, "Sat Jan 01 09:00:00 2000\n", 6, 2},
      {86400 * 365, 0, "Sun Dec 31 00:00:00 2000\n", 0, 2},   // the leap day of 2000 counts
      {86400 * (366 + 365 + 365 + 365 + 59), 0, "Sun Feb 29 00:00:00 2004\n", 0, 0},
      {86400 * (366 + 365) - 1, -5, "Mon Dec 31 18:59:59 2001\n", 1, 0},
  };
  // clang-format on
  for (const Conversion& c : cases) {
    SCOPED_TRACE(c.sprinted);
    // The time difference can move the date: 731 days less one second is 23:59:59 on 31 December
    // 2001, and -5 hours makes it 18:59:59.
    OCalendarTime t(c.clock, c.timeDif);
    char text[64] = {};
    t.Sprint(text);
    EXPECT_STREQ(text, c.sprinted);
    EXPECT_EQ(t.dayOfWeek, c.dayOfWeek);
    int32_t clock = -7;
    int8_t dif = 99;
    EXPECT_EQ(t.GetTime(&clock, &dif), c.getTimeStatus);
    // The outputs are compared only after success; for dates in 2000 just the status counts.
    if (c.getTimeStatus == 0) {
      EXPECT_EQ(clock, c.clock);
      EXPECT_EQ(dif, c.timeDif);
    }
  }
}

// Each row sets the fields by hand to reach dates no conversion would give. Year 66 is accepted to
// its last day and 67 is refused.
TEST(CalendarTimeTest, ProperDates) {
  struct Case {
    int32_t year, month, day;
    int8_t timeDif;
    bool proper;
    // clang-format off
  } cases[] = {
      {4, 2, 29, 0, true},    {100, 2, 29, 0, false}, {1, 2, 29, 0, false},
      {0, 6, 1, 0, false},    {66, 12, 31, 0, true},  {67, 1, 1, 0, false},
      {5, 4, 31, 0, false},   {5, 13, 1, 0, false},   {5, 1, 1, 13, false},
      {5, 1, 1, -12, true},
  };
  // clang-format on
  for (const Case& c : cases) {
    OCalendarTime t;
    t.year = c.year;
    t.month = c.month;
    t.day = c.day;
    t.timeDif = c.timeDif;
    EXPECT_EQ(t.ProperDate(), c.proper) << c.year << "-" << c.month << "-" << c.day;
  }
}

TEST(CalendarTimeTest, InvalidTimeDifferenceChangesNothing) {
  OCalendarTime t(86400 * 366, 0);
  OCalendarTime before = t;
  // The time difference is checked before the clock is stored, so the valid clock 5 is not taken
  // over either.
  EXPECT_EQ(t.SetTime(5, 13), 4);
  EXPECT_EQ(t, before);
  OCalendarTime unset;
  EXPECT_EQ(unset.timeDif, 127);
  EXPECT_EQ(unset.CorrectDayOfTheWeek(), 2);
}

TEST(CalendarTimeTest, CorrectDayOfTheWeekAndComparisons) {
  OCalendarTime t(86400 * 366, 0);
  // The weekday is made wrong by hand; 1 January 2001 was a Monday, so the correction derives 1
  // from the date.
  t.dayOfWeek = 4;
  EXPECT_EQ(t.CorrectDayOfTheWeek(), 0);
  EXPECT_EQ(t.dayOfWeek, 1);

  OCalendarTime later(86400 * 367, 0);
  EXPECT_TRUE(t < later);
  EXPECT_TRUE(later >= t);
  EXPECT_FALSE(t == later);
  // A side that is not proper compares as clock 0.
  OCalendarTime improper(0, 0);
  EXPECT_TRUE(improper < t);
}

TEST(CalendarTimeTest, Rfc2822Forms) {
  qbxtest::FakeKernel kernel;
  char text[64];
  OCalendarTime(0, 9).RFC2822(text);
  EXPECT_STREQ(text, "Sat, 1 Jan 2000 09:00:00 +0900");
  // 400 days reach 4 February 2001 at midnight, and -3 hours lead back to 21:00 on the 3rd. The
  // day has no leading zero, unlike in Sprint.
  OCalendarTime(86400 * 400, -3).RFC2822(text);
  EXPECT_STREQ(text, "Sat, 3 Feb 2001 21:00:00 -0300");

  OCalendarTime bad(0, 0);
  bad.month = 13;
  // The old character shows that a failed RFC2822 empties the buffer, where a failed Sprint leaves
  // it alone.
  text[0] = 'x';
  bad.RFC2822(text);
  EXPECT_STREQ(text, "");
  EXPECT_NE(kernel.console.find("OCalendarTime::RFC2822() : Invalid month"), std::string::npos);
}

TEST(CalendarTimeTest, PrintsRefuseFieldsOutOfRange) {
  struct Case {
    int32_t dayOfWeek, month;
    const char* console;
  } cases[] = {
      {6, 1, "Sat Jan 01 00:00:00 2000\n"},
      {7, 1, "OCalendarTime::Print() : Invalid day of the week.\n"},
      {6, 0, "OCalendarTime::Print() : Invalid month.\n"},
  };
  for (const Case& c : cases) {
    qbxtest::FakeKernel kernel;
    OCalendarTime t(0, 0);
    t.dayOfWeek = c.dayOfWeek;
    t.month = c.month;
    t.Print();
    EXPECT_EQ(kernel.console, c.console);
    char text[64] = "untouched";
    kernel.console.clear();
    t.Sprint(text);
    if (c.dayOfWeek == 6 && c.month == 1) {
      EXPECT_STREQ(text, c.console);
    } else {
      EXPECT_STREQ(text, "untouched");
      // Sprint reports a bad field with the same message as Print, including the name Print.
      EXPECT_EQ(kernel.console, c.console);
    }
  }
}

TEST(TimeTest, LocalTimeNeedsAValidZone) {
  qbxtest::FakeKernel kernel;
  OTime t(1000, 127);
  EXPECT_EQ(t.GetLocalTime(), -1);
  // Without a valid zone the clock is not kept: it drops from 1000 to -1.
  EXPECT_EQ(t.SetLocalTime(5000), 2);
  EXPECT_EQ(t.GetClock(), -1);
  EXPECT_EQ(kernel.console, "OTime::SetLocalTime() : Invalid timeDif_.\n");

  EXPECT_EQ(t.SetTimeDif(13), 4);
  EXPECT_EQ(t.SetTimeDif(-4), 0);
  EXPECT_EQ(t.SetLocalTime(5000), 0);
  // The clock is local time minus the difference, so -4 hours adds 14400 seconds and gives 19400.
  EXPECT_EQ(t.GetClock(), 5000 + 4 * 3600);
  EXPECT_EQ(t.GetLocalTime(), 5000);
  EXPECT_EQ(t.Set(1, -13), 4);
  EXPECT_EQ(t.GetClock(), 5000 + 4 * 3600);
  // Comparisons see the clocks only.
  EXPECT_TRUE(OTime(5, 1) == OTime(5, 3));
  EXPECT_TRUE(OTime(-1, 0) < OTime(0, 0));
}

}  // namespace
