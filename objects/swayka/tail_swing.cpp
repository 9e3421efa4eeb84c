/*
 * Turns a motion name and a command block into tail angles. TailMotion::Start freezes the measured
 * angles and frame number, and NextTailFrame derives each frame from that snapshot and the elapsed
 * time without changing any state. The measured fields must therefore be current before Start.
 * Time moves on only with the measured frame number, so calls between two sensor frames yield the
 * same angles.
 */
#include "objects/swayka/tail_swing.h"

#include <cmath>
#include <cstring>

namespace swayka {
namespace {

struct NamedMotion {
  const char* name;
  int32_t index;
};

// The four body-posture names can share kHomeToStay because that motion just holds the measured
// start angles for one frame.
constexpr NamedMotion kMotions[] = {
    {"NToHome", kNToHome},         {"NToStay", kNToStay},
    {"HomeToStay", kHomeToStay},   {"StayToHome", kStayToHome},
    {"oMoving", kMoving},          {"StayToSwing", kStayToSwing},
    {"SwingToStay", kSwingToStay}, {"oSwinging", kSwinging},
    {"StayToStand", kStayToStand}, {"StayToSit", kStayToSit},
    {"StayToSleep", kStayToSleep}, {"StayToStation", kStayToStation},
    {"StandToStay", kHomeToStay},  {"SitToStay", kHomeToStay},
    {"SleepToStay", kHomeToStay},  {"StationToStay", kHomeToStay},
};

int32_t Word(const uint8_t (&block)[kCustomBlockSize], int n) {
  int32_t w;
  std::memcpy(&w, block + 4 * n, sizeof w);
  return w;
}

bool AddressedToSwayka(const uint8_t (&block)[kCustomBlockSize]) {
  static constexpr char kName[] = "SWAYKA";
  // The seven compared bytes include the NUL, so a longer name with the same beginning does not
  // match.
  return Word(block, 5) == CustomBlockType && std::memcmp(block + 24, kName, sizeof kName) == 0;
}

double Clip(double v, double limit) {
  if (v > limit) return limit;
  if (v < -limit) return -limit;
  return v;
}

// Fraction of a timed motion played, at most 1.
double Played(int32_t t, int32_t period) {
  const double w = static_cast<double>(t) / period;
  return w > 1.0 ? 1.0 : w;
}

TailFrame Frame(int32_t a0, int32_t a1, bool last) { return TailFrame{true, {a0, a1}, last}; }

TailFrame Toward(const TailMotion& m, double w, bool last) {
  return Frame(static_cast<int32_t>(m.startAngle[0] * (1 - w)),
               static_cast<int32_t>(m.startAngle[1] * (1 - w)), last);
}

TailFrame MoveFrame(const TailMotion& m) {
  const auto target0 = static_cast<int32_t>(m.amplitude0);
  const auto target1 = static_cast<int32_t>(m.amplitude1);
  if (m.timed == 0) return Frame(target0, target1, true);
  const int32_t t = m.Elapsed();
  // A timed motion has period 0 once StopMotion has cut it short; it then goes to the target in
  // one last frame. With period 100, 96 ms gives weight 0.96, while 128 ms gives 1 and ends the
  // motion.
  const double w = m.period == 0 ? 1.0 : Played(t, m.period);
  return Frame(static_cast<int32_t>(target0 * w + m.startAngle[0] * (1 - w)),
               static_cast<int32_t>(target1 * w + m.startAngle[1] * (1 - w)),
               m.period == 0 || t > m.period);
}

TailFrame SwingFrame(const TailMotion& m) {
  if (m.period == 0) {
    return Frame(static_cast<int32_t>(m.amplitude0), static_cast<int32_t>(m.amplitude1), true);
  }
  const int32_t t = m.Elapsed();
  const int32_t tp = t > m.period ? m.period : t;
  // One full sine over the period: with period 128, 32 ms gives the full amplitude and 64 ms about
  // 0. Capping `tp` at the period makes the closing frame land within about a microradian of 0
  // instead of starting a second swing.
  const double s = std::sin(tp * 6.283184 / m.period);
  return Frame(static_cast<int32_t>(m.amplitude0 * s), static_cast<int32_t>(m.amplitude1 * s),
               t > m.period);
}

}  // namespace

int32_t LookUpTailMotion(const char* name) {
  for (const NamedMotion& motion : kMotions) {
    if (std::strcmp(name, motion.name) == 0) return motion.index;
  }
  return -1;
}

void TailMotion::SetSwingParameters(const uint8_t (&block)[kCustomBlockSize],
                                    uint8_t (&echoBlock)[kCustomBlockSize]) {
  const bool matching = AddressedToSwayka(block);
  if (matching) std::memcpy(echoBlock, block, 16);
  // Read from the echo block, which still holds the last addressed block when this one is not
  // addressed here. The minimum is applied to `period` alone, so a request of 10 runs as 32 but is
  // echoed as 10.
  period = Word(echoBlock, 1);
  if (period == 0) {
    timed = 0;
  } else {
    timed = 1;
    if (period < kShortestPeriod) period = kShortestPeriod;
  }
  if (matching) {
    amplitude1 = Clip(Word(block, 2), kLimitJoint1);
    amplitude0 = Clip(Word(block, 3), kLimitJoint0);
  }
}

void TailMotion::Start(int32_t index, const uint8_t (&block)[kCustomBlockSize],
                       uint8_t (&echoBlock)[kCustomBlockSize]) {
  startAngle[0] = measuredAngle[0];
  startAngle[1] = measuredAngle[1];
  startFrame = measuredFrame;
  motionIndex = index;
  if (index == kStayToHome || index == kMoving || index == kSwinging) {
    SetSwingParameters(block, echoBlock);
  }
  // Must follow SetSwingParameters, which also runs for kStayToHome and would put the block's
  // targets back.
  if (index == kNToHome || index == kStayToHome) {
    amplitude0 = 0.0;
    amplitude1 = 0.0;
  }
}

TailFrame NextTailFrame(const TailMotion& m) {
  switch (m.motionIndex) {
    case kNToHome: return Frame(0, 0, true);
    case kNToStay:
    case kHomeToStay: return Frame(m.startAngle[0], m.startAngle[1], true);
    case kStayToHome:
      if (m.timed == 0 || m.period == 0) return Frame(0, 0, true);
      return Toward(m, Played(m.Elapsed(), m.period), m.Elapsed() > m.period);
    case kMoving: return MoveFrame(m);
    case kSwinging: return SwingFrame(m);
    case kStayToStand:
    case kStayToSit:
    case kStayToSleep:
    case kStayToStation: {
      const int32_t t = m.Elapsed();
      double w = t / 500.0;
      if (w > 1.0) w = 1.0;
      // Elapsed time is a multiple of 8 ms, so the motion ends at 504 ms at the earliest, with the
      // weight already capped at 1.
      return Toward(m, w, t >= kBodyPostureReturn + 1);
    }
    default: return TailFrame{false, {0, 0}, true};  // StayToSwing, SwingToStay
  }
}

}  // namespace swayka
