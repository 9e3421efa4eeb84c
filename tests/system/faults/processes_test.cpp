// No process outlives its robot: what an object forks is ended with it or at the end of the run,
// an object that died while its child holds its channel is seen dead at once, and every object
// process dies with a killed kernel.
#include <signal.h>

#include <gtest/gtest.h>

#include "tests/support/system_boot.h"
#include "tests/system/faults/background_run.h"

namespace {

using Lines = std::vector<std::string>;
using Pids = std::vector<pid_t>;

// The processes of the run still there; they are killed, so that a failing test leaves none.
Pids LeftBehind(const std::string& directory, int timeoutMs) {
  Pids left = qbxtest::AwaitNoProcessOfRun(directory, timeoutMs);
  for (pid_t pid : left) kill(pid, SIGKILL);
  return left;
}

const char* const kCall = "call:A:4:7 -> status 0 reply 00000007 eeeeeeee eeeeeeee eeeeeeee";

class FaultForkedChild : public ::testing::TestWithParam<std::string> {};

// A child that stays in the object's process group and dies with it, and one that escapes both:
// the kernel, as their subreaper, ends either once the run is over.
TEST_P(FaultForkedChild, IsEndedWithTheRunAndTheRunSucceeds) {
  auto run = qbxtest::BootSystem("program A zelko_testobject\nprogram H hostile_object " +
                                 GetParam() + "\nprogram B zelko_testobject call:A:4:7\n");
  EXPECT_EQ(run.exitStatus, 0) << run.output;
  EXPECT_EQ(run.Console("H"), (Lines{"forked a child", "tallied 0 messages"}));
  EXPECT_EQ(run.LogOf("run: "), (Lines{"run: ended at virtual time 0 ms",
                                       "run: ended 1 process the objects left behind"}));
  EXPECT_EQ(run.Console("B")[4], kCall);
  EXPECT_EQ(LeftBehind(run.directory, 0), Pids{});
}

INSTANTIATE_TEST_SUITE_P(Children, FaultForkedChild, ::testing::Values("fork", "fork-detached"),
                         [](const auto& info) {
                           return info.param == "fork" ? std::string("InItsGroup")
                                                       : std::string("Detached");
                         });

// The child holds the channel open, so only the process tells of the death: it is seen at once
// (a 20 s watchdog would log "no answer" and "was stopped"), and the child is ended with it.
TEST(FaultForkedChild, AnObjectThatDiesWhileItsChildHoldsTheChannelIsSeenDeadAtOnce) {
  auto run = qbxtest::BootSystem(
      "watchdog 20\nprogram A zelko_testobject\nprogram H hostile_object fork-die\n"
      "program B zelko_testobject call:A:4:7\n");
  EXPECT_EQ(run.exitStatus, 1);
  // clang-format off
  EXPECT_EQ(run.LogOf("H: "),
            (Lines{"H: started as oid 2", "H: entry table registered (11 entries)",
                   "H: start-up follow-up {13, 11}", "H: end of start-up", "H: Init -> status 0",
                   "H: died (signal 9)", "H: ended 1 process it left behind", "H: Start -> died"}));
  // clang-format on
  EXPECT_EQ(run.Console("H"), (Lines{"forked a child"}));
  EXPECT_EQ(run.LogOf("summary: "), (Lines{"summary: H died"}));
  EXPECT_EQ(run.Console("B")[4], kCall);
  EXPECT_EQ(run.LogOf("B: Destroy -> "), (Lines{"B: Destroy -> status 3"}));
  EXPECT_EQ(LeftBehind(run.directory, 0), Pids{});
}

// A chain of 200 processes, each the child of the one before and none with a parent-death signal:
// each round of the clean-up ends one link, and the rounds go on until none is left (the chain
// outlasted a count of 64 rounds). Forking the chain takes longer than the default watchdog under
// the sanitizers, so the run gives it a minute.
TEST(FaultForkedChild, AChainOfProcessesIsEndedWhole) {
  auto run = qbxtest::BootSystem(
      "watchdog 60\nprogram A zelko_testobject\nprogram H hostile_object "
      "fork-chain:200\nprogram B zelko_testobject call:A:4:7\n");
  EXPECT_EQ(run.exitStatus, 0) << run.output;
  EXPECT_EQ(run.Console("H"), (Lines{"chain of 200", "tallied 0 messages"}));
  EXPECT_EQ(run.LogOf("run: "), (Lines{"run: ended at virtual time 0 ms",
                                       "run: ended 200 processes the objects left behind"}));
  EXPECT_EQ(run.Console("B")[4], kCall);
  EXPECT_EQ(LeftBehind(run.directory, 0), Pids{});
}

struct KilledCase {
  const char* name;
  const char* actions;  // S's
  const char* console;  // S's line once it is under way; empty: wait until it is stopped
};
void PrintTo(const KilledCase& c, std::ostream* out) { *out << c.actions; }

const KilledCase kKilledCases[] = {
    {"WhileAnObjectComputesWithoutEnd", "busy", "busy"},
    {"WhileAnObjectIsStopped", "stop", ""},
    {"WhileAnObjectAndItsChildRun", "fork busy", "busy"},
};

class FaultKernelKilled : public ::testing::TestWithParam<KilledCase> {};

TEST_P(FaultKernelKilled, EveryProcessOfTheRobotEnds) {
  const KilledCase& c = GetParam();
  qbxtest::BackgroundRun run(std::string("watchdog 60\nprogram A zelko_testobject\n") +
                             "program S hostile_object " + c.actions + "\n");
  ASSERT_TRUE(run.AwaitUnderWay("S", c.console));
  ASSERT_FALSE(qbxtest::ProcessesOfRun(run.directory).empty());
  run.Signal(SIGKILL);
  EXPECT_EQ(run.Wait(), -1);
  EXPECT_EQ(LeftBehind(run.directory, 5000), Pids{});
}

INSTANTIATE_TEST_SUITE_P(Runs, FaultKernelKilled, ::testing::ValuesIn(kKilledCases),
                         [](const auto& info) { return std::string(info.param.name); });

}  // namespace
