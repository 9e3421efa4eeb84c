// GaitCycle: the gait clock. From the cycle period and each leg's swing time and phase offset it
// derives, every frame, the phase of the whole cycle (0 to 2 pi) and of each leg: swing maps to
// [0, pi), stance to [pi, 2 pi). Times are milliseconds.
//
// New offsets, swing times and period are only stored; they take effect together at the next
// PrepareCycle, which the engine runs at a cycle boundary. The clock itself runs on the prepared
// values alone, so a leg's swing never changes length in the middle of a cycle.
#pragma once

#include <cstdint>

class GaitCycle {
 public:
  GaitCycle();

  void SetPhaseOffset(int32_t leg, double fraction) { phaseOffset_[leg] = fraction; }
  void SetSwingTime(int32_t leg, int32_t milliseconds) { swingTime_[leg] = milliseconds; }
  void SetPeriod(int32_t milliseconds) { period_ = milliseconds; }

  // Derives the clock's timing from the stored values.
  void PrepareCycle();
  // Moves the clock by dt milliseconds and recomputes the phases; returns the time in the cycle.
  int32_t AdvanceCycle(int32_t dt);

  double CyclePhase() const { return cyclePhase_; }
  double LegPhase(int32_t leg) const { return legPhase_[leg]; }
  int32_t StanceTime(int32_t leg) const { return stanceTime_[leg]; }
  int32_t Period() const { return period_; }
  int32_t MidSwingTime(int32_t leg) const { return swingStart_[leg] + activeSwingTime_[leg] / 2; }

  // The prepared timing the clock runs on.
  int32_t Time() const { return time_; }
  int32_t EffectivePeriod() const { return effPeriod_; }
  int32_t SwingStart(int32_t leg) const { return swingStart_[leg]; }
  int32_t SwingEnd(int32_t leg) const { return swingEnd_[leg]; }
  int32_t ActiveSwingTime(int32_t leg) const { return activeSwingTime_[leg]; }

 private:
  double LegPhaseAt(int32_t leg) const;

  double phaseOffset_[4] = {0.0, 0.5, 0.75, 0.25};
  int32_t swingTime_[4] = {250, 250, 250, 250};  // as set
  int32_t period_ = 1000;                        // as set
  int32_t effPeriod_ = 1;                        // at least 1
  int32_t swingStart_[4] = {};
  int32_t swingEnd_[4] = {};  // wrapped into [0, period)
  int32_t stanceTime_[4] = {};
  int32_t activeSwingTime_[4] = {};  // the swing times prepared with swingStart_ and swingEnd_
  int32_t time_ = 0;
  double cyclePhase_ = 0.0;
  double legPhase_[4] = {};
};
