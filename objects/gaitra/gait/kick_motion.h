// KickMotion: a timed three-phase joint-angle sequence for one front leg: wind up, draw the leg
// through, strike forward with a stretched knee and a chosen sideways angle. Side 0 drives leg 0,
// side 1 leg 1. Angles are radians, times milliseconds; the angles do not look at joint limits.
#pragma once

#include <cstdint>

class KickMotion {
 public:
  explicit KickMotion(int32_t side);

  // Joint-1 angle of the strike before the side sign.
  void SetKickAngle(double angle) { kickAngle_ = angle; }
  // Advances the kick by dt; 1 when it has ended (and is ready for the next one), else 0.
  int32_t Step(int32_t dt);
  double Angle(int32_t joint) const { return angle_[joint]; }
  void Reset() { elapsed_ = 0; }
  // Four phase durations; each one <= 0 becomes 1.
  void SetTimes(int32_t a, int32_t b, int32_t c, int32_t d);

  int32_t Elapsed() const { return elapsed_; }
  double SideSign() const { return sideSign_; }
  int32_t Boundary(int32_t i) const { return boundary_[i]; }  // 0 to 3

 private:
  void Init();

  int32_t elapsed_ = 0;
  double sideSign_ = 0.0;
  // boundary_[0] is kept but not read: the phases end at boundary_[1], [2] and [3].
  int32_t boundary_[4] = {};
  double kickAngle_ = 0.0;
  double angle_[3] = {};
};
