// GAITRA's automatic gait level: how well the paw switches agree with the gait decides which
// parameter set an automatic walk word uses. Each sensor frame in which the gait moved takes one
// sample per leg (agreeing: the switch open in swing, closed in stance); at every wrap of the gait
// cycle the cycle's share of agreeing samples makes it good or bad, seven good cycles in a row
// raise the level and three bad ones lower it, between 5 and 8.
#pragma once

#include <cstdint>

namespace gaitra {

class GaitLevel {
 public:
  static constexpr int32_t kLowest = 5;
  static constexpr int32_t kHighest = 8;

  // One sensor frame: cycleTime is the gait's cycle time after the engine's last frame, legPhase
  // the four legs' phases (rad), footSwitch the paw switches (1 down). Returns true when the gait
  // cycle wrapped since the previous frame (the level was evaluated).
  bool OnSensorFrame(float cycleTime, const double (&legPhase)[4], const int32_t (&footSwitch)[4]);

  int32_t Level() const { return level_; }
  int32_t Run() const { return run_; }
  int32_t AgreeCount() const { return agreeCount_; }
  int32_t SampleCount() const { return sampleCount_; }
  float PrevCycleTime() const { return prevCycleTime_; }

 private:
  void EvaluateCycle();

  float prevCycleTime_ = 0.0f;
  int32_t agreeCount_ = 0;
  int32_t sampleCount_ = 0;
  int32_t run_ = 0;
  int32_t level_ = kHighest;
};

}  // namespace gaitra
