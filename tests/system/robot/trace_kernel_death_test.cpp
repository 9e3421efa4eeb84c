// The simulated robot's trace when the kernel dies: a test object has the kernel killed (through
// the test's signaller) halfway between two ticks; the robot notices the end of its channel and
// writes out what it has, so the trace holds every tick played, as whole records.
#include <gtest/gtest.h>
#include <sys/prctl.h>
#include <sys/wait.h>

#include "tests/support/signaller.h"
#include "tests/system/robot/joint_client_robot.h"

namespace {

TEST(RobotTraceWhenTheKernelDies, HoldsEveryTickPlayedAsWholeRecords) {
  // Ticks 0-12 play by 96 ms; sensor frames end at ticks 3, 7 and 11, so tick 12's records
  // reach the file only when the robot writes out at the end of its channel.
  const std::string normal = qbxtest::TraceOf(qbxtest::BootJointClientRobot(100, ""));
  ASSERT_NE(normal.find("\n12,play,"), std::string::npos);
  ASSERT_EQ(normal.find("\n13,"), std::string::npos);

  // The orphaned objects become this process's children, so the test can wait until every one
  // of them has ended.
  ASSERT_EQ(prctl(PR_SET_CHILD_SUBREAPER, 1), 0);
  qbxtest::Signaller signaller;
  const auto killed =
      qbxtest::BootJointClientRobot(1000, "program Killer zelko_testobject kill-kernel:100000\n");
  while (waitpid(-1, nullptr, 0) > 0) {
  }
  EXPECT_NE(killed.exitStatus, 0);
  EXPECT_EQ(qbxtest::TraceOf(killed), normal);
}

}  // namespace
