// GAITRA's gait engine as its DoInit leaves it, for tests that run a twin of the object's engine.
#pragma once

#include "objects/gaitra/gait/gait_engine.h"

namespace gaitratest {

// Parameter set 8 in walking mode at 80 mm/s, gravity input off.
inline void PrepareWalk(GaitEngine& e) {
  e.DisableGravityInput();
  e.SelectApplyNow(8, 0);
  e.SelectApply(8, 0);
  e.SetWalkVelocity(80.0, 0.0);
  e.SetTurn(0.0, 0.0, 0.0);
  e.ApplyWalkCommand();
  e.StartWalking();
}

}  // namespace gaitratest
