// TrajectManager: the foot's lift and advance profiles over the leg phase. A caller may hand a
// profile of its own to a FootTrajectory, so the profiles are virtual.
#pragma once

#include <cmath>

class TrajectManager {
 public:
  virtual ~TrajectManager() = default;

  // Lift factor: sin phi through the swing, 0 in stance.
  virtual double Lift(double phase) const { return phase < 3.14159 ? std::sin(phase) : 0.0; }
  // Advance factor: the foot moves from +0.5 (lift-off) to -0.5 (touch-down) of the step.
  virtual double Advance(double phase) const { return 0.5 * std::cos(phase); }
};
