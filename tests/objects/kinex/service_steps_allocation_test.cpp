// Kinex runs its service steps after every notify and ready it takes, so the steps that find
// nothing to do, or a motion still running, must not allocate: only a new command or a finished
// arc may.
#include <gtest/gtest.h>

#include "tests/objects/kinex/kinex_rig.h"
#include "tests/support/allocation_guard.h"

namespace {

using namespace kinextest;

TEST(ServiceSteps, StepsWithNothingToDoAllocateNothing) {
  Rig rig;
  EXPECT_EQ(qbxtest::AllocationsOf([&] { rig.access.RunServiceSteps(); }), 0);
}

// While the legs walk, the steps that run between the engine's results find the motion running
// and allocate nothing. (Each repeat of the loop is a new command with its path: that is per
// step of the walk, not per frame.)
TEST(ServiceSteps, StepsWhileAMotionRunsAllocateNothing) {
  Rig rig;
  rig.access.Net(kLegs).SetPostureByName("oWalking");
  rig.access.SetNetType(1);
  for (int repeat = 0; repeat < 3; ++repeat) {
    rig.access.StartNextMotion();
    ASSERT_EQ(rig.access.Running(kLegs), "oWalking");
    for (int step = 0; step < 4; ++step) {
      EXPECT_EQ(qbxtest::AllocationsOf([&] { rig.access.RunServiceSteps(); }), 0)
          << "repeat " << repeat << ", step " << step;
    }
    rig.Complete(kLegs);
  }
  EXPECT_TRUE(rig.Finished().empty());
}

}  // namespace
