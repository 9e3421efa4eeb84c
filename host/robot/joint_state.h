// One joint of the simulated robot: its gains, the angle it was last commanded, the angle it
// measures and the drive value its servo reports.
//
// The servo model, per 8 ms tick: a joint whose gains are enabled and whose P gain is not 0 closes
// half of its tracking error (integer microradians, rounded toward zero); an external push adds a
// fixed offset to the measured angle. The drive value is the error the servo fights,
// (command - measured) / 64 microradians, clamped to 16 bits, so a push in the positive direction
// gives a negative drive. A limp joint (gains disabled or P 0) does not move by itself and reports
// drive 0.
#pragma once

#include <cstdint>

namespace host::robot {

struct JointGains {
  uint16_t value[6] = {};  // P, I, D, then the three shifts
  bool enabled = false;
};

struct JointState {
  JointGains gains;
  JointGains defaults;
  bool commanded = false;  // a frame has been played since start
  int32_t command = 0;
  int32_t tracked = 0;  // where the servo holds the joint, without any push
  int32_t push = 0;
  int32_t measured = 0;
  int16_t drive = 0;

  bool Limp() const { return !gains.enabled || gains.value[0] == 0; }
  void Step();  // one 8 ms tick
};

}  // namespace host::robot
