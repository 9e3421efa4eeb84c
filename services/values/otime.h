// OTime: a reading of the platform clock (seconds since 2000-01-01 00:00:00) with the hours of the
// local time zone against it. A plain copyable value.
#pragma once

#include <cstdint>

class OTime {
 public:
  static constexpr int8_t kUnsetTimeDif = 127;

  OTime() = default;
  OTime(int32_t clock, int8_t timeDif) : clock_(clock), timeDif_(timeDif) {}

  // Comparisons look at the clocks only.
  friend bool operator<(const OTime& a, const OTime& b) { return a.clock_ < b.clock_; }
  friend bool operator<=(const OTime& a, const OTime& b) { return a.clock_ <= b.clock_; }
  friend bool operator>(const OTime& a, const OTime& b) { return a.clock_ > b.clock_; }
  friend bool operator>=(const OTime& a, const OTime& b) { return a.clock_ >= b.clock_; }
  friend bool operator==(const OTime& a, const OTime& b) { return a.clock_ == b.clock_; }

  // 4 when timeDif lies outside -12..12 (nothing changes), else 0.
  [[nodiscard]] int Set(int32_t clock, int8_t timeDif);
  [[nodiscard]] int SetClock(int32_t clock);
  [[nodiscard]] int SetTimeDif(int8_t timeDif);
  int32_t GetClock() const { return clock_; }
  int8_t GetTimeDif() const { return timeDif_; }

  // -1 while the time zone is not valid.
  int32_t GetLocalTime() const;
  // 2 (with a console line, and clock -1) while the time zone is not valid, else 0.
  [[nodiscard]] int SetLocalTime(int32_t local);

 private:
  int32_t clock_ = 0;
  int8_t timeDif_ = kUnsetTimeDif;
};

// True for a time-zone difference of -12..12 hours.
inline bool ValidTimeDif(int timeDif) { return timeDif >= -12 && timeDif <= 12; }
