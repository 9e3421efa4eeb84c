// Gravix as it stands right after load: its process-wide state (the warm-up flag and the fall
// window's statistics) back at the values the program starts with. A test or fuzz input that
// stands for a freshly loaded Gravix calls LoadGravix first, since that state outlives any one
// object.
#pragma once

#include "objects/gravix/fall_state.h"

inline void LoadGravix() {
  gravix::warmedUp = false;
  gravix::windowStartC = 1.0f;
  gravix::windowMin = 10.0f;
  gravix::windowMax = -10.0f;
  gravix::minAt = -1;
  gravix::maxAt = -1;
  gravix::peakAt = -1;
  gravix::maxDelta = 0.0f;
}
