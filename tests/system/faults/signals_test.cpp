// Signals that end zelko (INT, TERM, HUP): every object process ends, the simulated robot's trace
// holds whole records, kernel.log's last line says the run was interrupted and when, and the exit
// status is 128 + the signal.
#include <signal.h>

#include <gtest/gtest.h>

#include "tests/support/signaller.h"
#include "tests/system/faults/background_run.h"
#include "tests/system/robot/joint_client_robot.h"

namespace {

using Lines = std::vector<std::string>;
using Pids = std::vector<pid_t>;

std::string Interrupted(int signal, int ms) {
  return "interrupted by signal " + std::to_string(signal) + " at " + std::to_string(ms) + " ms";
}

class FaultSignals : public ::testing::TestWithParam<int> {};

// An object has the signal sent at 100 ms (through the test's signaller: its own filter lets it
// signal only itself), halfway between two ticks of the robot: the run ends there, and the trace
// is that of a run 100 ms long, each tick played as whole records.
TEST_P(FaultSignals, TheRunEndsInOrderAndTheTraceIsWhole) {
  const int signal = GetParam();
  static const std::string normal = qbxtest::TraceOf(qbxtest::BootJointClientRobot(100, ""));
  ASSERT_NE(normal.find("\n12,play,"), std::string::npos);
  qbxtest::Signaller signaller;
  const auto run = qbxtest::BootJointClientRobot(
      1000, "program H hostile_object signal-kernel:" + std::to_string(signal) + ":100\n");
  EXPECT_EQ(run.exitStatus, 128 + signal);
  ASSERT_FALSE(run.kernelLog.empty());
  EXPECT_EQ(run.kernelLog.back(), Interrupted(signal, 100));
  EXPECT_EQ(run.LogOf("run: "), Lines{});  // the run did not reach its end
  EXPECT_EQ(qbxtest::TraceOf(run), normal);
  EXPECT_EQ(qbxtest::ProcessesOfRun(run.directory), Pids{});
}

INSTANTIATE_TEST_SUITE_P(Signals, FaultSignals, ::testing::Values(SIGINT, SIGTERM, SIGHUP),
                         [](const auto& info) { return std::string(sigabbrev_np(info.param)); });

struct OutsideCase {
  const char* name;
  int signal;
  const char* actions;  // S's
  const char* console;  // S's line once it is under way; empty: wait until it is stopped
  Lines last;           // the log's last lines, from A's Start on
};
void PrintTo(const OutsideCase& c, std::ostream* out) { *out << c.name; }

// clang-format off
const OutsideCase kOutsideCases[] = {
    {"CtrlCWhileAnObjectSpins", SIGINT, "spin", "spinning",
     {"A: Start -> status 0", "interrupted by signal 2 at 0 ms"}},
    {"TermWhileAnObjectIsStopped", SIGTERM, "stop", "",
     {"A: Start -> status 0", "interrupted by signal 15 at 0 ms"}},
    {"HangUpWhileAnObjectAndItsChildRun", SIGHUP, "fork-detached spin", "spinning",
     {"A: Start -> status 0", "run: ended 1 process the objects left behind",
      "interrupted by signal 1 at 0 ms"}},
};
// clang-format on

class FaultSignalsFromOutside : public ::testing::TestWithParam<OutsideCase> {};

// The signal comes while S holds its Start (virtual time 0) and the kernel waits for it: it is
// seen at once, the processes that do not end when their channel closes are killed.
TEST_P(FaultSignalsFromOutside, EndEveryProcessAndSayTheRunWasInterrupted) {
  const OutsideCase& c = GetParam();
  qbxtest::BackgroundRun run(std::string("watchdog 60\nprogram A zelko_testobject\n") +
                             "program S hostile_object " + c.actions + "\n");
  ASSERT_TRUE(run.AwaitUnderWay("S", c.console));
  run.Signal(c.signal);
  EXPECT_EQ(run.Wait(), 128 + c.signal);
  const Lines log = run.KernelLog();
  ASSERT_GE(log.size(), c.last.size());
  EXPECT_EQ(Lines(log.end() - static_cast<long>(c.last.size()), log.end()), c.last);
  Pids left = qbxtest::ProcessesOfRun(run.directory);
  for (pid_t pid : left) kill(pid, SIGKILL);
  EXPECT_EQ(left, Pids{});
}

INSTANTIATE_TEST_SUITE_P(Signals, FaultSignalsFromOutside, ::testing::ValuesIn(kOutsideCases),
                         [](const auto& info) { return std::string(info.param.name); });

}  // namespace
