// PostureManager: the waveforms of the body's periodic motion for a profile type -1 to 4 at the
// current phase. Any other type gives no motion.
#pragma once

#include <cstdint>

class PostureManager {
 public:
  PostureManager() = default;
  void Reset() { type_ = 0, phase_ = 0.0; }
  void SetType(int32_t type) { type_ = type; }
  void SetPhase(double phase) { phase_ = phase; }
  int32_t Type() const { return type_; }
  double Phase() const { return phase_; }

  double YawProfile() const;
  double PitchProfile() const;
  double RollProfile() const;
  double VerticalProfile() const;
  double LateralProfile() const;
  double LongitudinalProfile() const;

 private:
  enum class Wave { kZero, kSin, kCos, kSin2 };
  double Evaluate(const Wave (&byType)[6]) const;

  int32_t type_ = 0;
  double phase_ = 0.0;
};
