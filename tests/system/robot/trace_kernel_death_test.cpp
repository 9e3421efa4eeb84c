// The simulated robot's trace when the kernel dies: a test object has the kernel killed, or sent
// a signal that ends a process as a crash does (through the test's signaller), halfway between two
// ticks. Inside the kernel's process the robot's records of each invocation are in the file as it
// ends; in a process of its own the robot notices the end of its channel and writes out what it
// has. Either way the trace holds every tick played, as whole records.
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/prctl.h>
#include <sys/wait.h>

#include <string>

#include "tests/support/signaller.h"
#include "tests/system/robot/joint_client_robot.h"

namespace {

struct Death {
  const char* name;
  const char* program;  // the boot line of the object that has the kernel die at 100 ms
};
void PrintTo(const Death& d, std::ostream* out) { *out << d.name; }

const Death kDeaths[] = {
    {"Killed", "program Killer zelko_testobject kill-kernel:100000\n"},
    {"SegmentationFault", "program H hostile_object signal-kernel:11:100\n"},
    {"Abort", "program H hostile_object signal-kernel:6:100\n"},
};

class RobotTraceWhenTheKernelDies : public ::testing::TestWithParam<Death> {};

TEST_P(RobotTraceWhenTheKernelDies, HoldsEveryTickPlayedAsWholeRecords) {
  // Ticks 0-12 play by 96 ms; sensor frames end at ticks 3, 7 and 11, so tick 12's records
  // reach the file only when the robot writes out after its tick or at the end of its channel.
  static const std::string normal = qbxtest::TraceOf(qbxtest::BootJointClientRobot(100, ""));
  ASSERT_NE(normal.find("\n12,play,"), std::string::npos);
  ASSERT_EQ(normal.find("\n13,"), std::string::npos);

  // The orphaned objects become this process's children, so the test can wait until every one
  // of them has ended.
  ASSERT_EQ(prctl(PR_SET_CHILD_SUBREAPER, 1), 0);
  qbxtest::Signaller signaller;
  const auto died = qbxtest::BootJointClientRobot(1000, GetParam().program);
  while (waitpid(-1, nullptr, 0) > 0) {
  }
  EXPECT_NE(died.exitStatus, 0);
  EXPECT_EQ(qbxtest::TraceOf(died), normal);
}

INSTANTIATE_TEST_SUITE_P(Deaths, RobotTraceWhenTheKernelDies, ::testing::ValuesIn(kDeaths),
                         [](const auto& info) { return std::string(info.param.name); });

}  // namespace
