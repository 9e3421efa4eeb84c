/*
 * Plays a kick from elapsed time alone: Step adds the frame time, finds the phase by comparing the
 * sum with cumulative end times and writes the three joint angles. After the last end time it
 * rewinds, so the same object can kick again.
 */
#include "objects/gaitra/gait/kick_motion.h"

namespace {
constexpr double kQuarterTurn = 1.570796;
constexpr double kWindUpSide = 0.5235986666666667;
constexpr double kWindUpKnee = 2.0943946666666666;
}  // namespace

KickMotion::KickMotion(int32_t side) {
  // Init clears the sign, so it has to run before the sign is set.
  Init();
  sideSign_ = side == 0 ? -1.0 : (side == 1 ? 1.0 : 0.0);
}

void KickMotion::Init() {
  elapsed_ = 0;
  sideSign_ = 0.0;
  boundary_[0] = 500;
  boundary_[1] = 400;
  boundary_[2] = 800;
  boundary_[3] = 1600;
  kickAngle_ = 0.0;
  angle_[0] = angle_[1] = angle_[2] = 0.0;
}

int32_t KickMotion::Step(int32_t dt) {
  elapsed_ += dt;
  const int32_t e = elapsed_;
  if (e < boundary_[1]) {  // wind up
    angle_[0] = -kQuarterTurn;
    angle_[1] = kWindUpSide;
    angle_[2] = kWindUpKnee;
    return 0;
  }
  if (e < boundary_[2]) {  // draw through: joint 0 towards 0, the knee towards a right angle
    // r falls from 1 to 0: at 600 ms it is 0.5, giving about -0.785 for joint 0 and 1.833 for the
    // knee.
    const double r =
        static_cast<double>(boundary_[2] - e) / static_cast<double>(boundary_[2] - boundary_[1]);
    angle_[0] = r * -kQuarterTurn;
    angle_[1] = (1.0 - r) * kWindUpSide + r * kWindUpSide;
    angle_[2] = (1.0 - r) * kQuarterTurn + r * kWindUpKnee;
    return 0;
  }
  if (e < boundary_[3]) {  // strike
    angle_[0] = kQuarterTurn;
    angle_[1] = sideSign_ * kickAngle_;
    angle_[2] = 0.0;
    return 0;
  }
  // The angles stay at the strike pose.
  elapsed_ = 0;
  return 1;
}

void KickMotion::SetTimes(int32_t a, int32_t b, int32_t c, int32_t d) {
  if (a <= 0) a = 1;
  if (b <= 0) b = 1;
  if (c <= 0) c = 1;
  if (d <= 0) d = 1;
  boundary_[0] = a;
  boundary_[1] = a + b;
  boundary_[2] = a + b + c;
  boundary_[3] = a + b + c + d;
}
