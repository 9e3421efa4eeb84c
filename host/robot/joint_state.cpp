/*
 * Advances one joint by a tick; measured is rebuilt from tracked, so a push never builds up.
 */
#include "host/robot/joint_state.h"

#include <algorithm>

namespace host::robot {

void JointState::Step() {
  // Truncation leaves the joint 1 short of its command: from 0 towards 100 it goes 50, 75, 87, 93,
  // 96, 98, 99 and stays.
  if (!Limp() && commanded) tracked += (command - tracked) / 2;
  measured = tracked + push;
  if (Limp()) {
    drive = 0;
    return;
  }
  int64_t error = (static_cast<int64_t>(command) - measured) / 64;
  drive = static_cast<int16_t>(std::clamp<int64_t>(error, INT16_MIN, INT16_MAX));
}

}  // namespace host::robot
