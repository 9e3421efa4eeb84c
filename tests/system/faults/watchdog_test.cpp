// No unbounded wait: an object that does not answer (never registers, blocks in a life-cycle call
// or an invocation, stops itself, asks the kernel for ever) is ended after the watchdog's time and
// its waiters fail; a timer set at or before "now" cannot hold virtual time still.
#include <gtest/gtest.h>

#include "tests/support/system_boot.h"

namespace {

using Lines = std::vector<std::string>;

struct SilentCase {
  const char* name;     // the test's name
  const char* program;  // the program line of S
  Lines log;            // S's log lines
  const char* summary;
};
void PrintTo(const SilentCase& c, std::ostream* out) { *out << c.program; }

// clang-format off
const SilentCase kSilentCases[] = {
    {"NeverRegisters", "program S /bin/sleep 100",
     {"S: started as oid 2", "S: no answer in 3 s", "S: died (signal 9)"},
     "summary: S was stopped"},
    {"HangsInInit", "program S hostile_object hang-init",
     {"S: started as oid 2", "S: entry table registered (11 entries)",
      "S: start-up follow-up {13, 11}", "S: end of start-up", "S: no answer in 3 s",
      "S: died (signal 9)", "S: Init -> died"},
     "summary: S was stopped and failed Init"},
    {"HangsInStart", "program S hostile_object hang",
     {"S: started as oid 2", "S: entry table registered (11 entries)",
      "S: start-up follow-up {13, 11}", "S: end of start-up", "S: Init -> status 0",
      "S: no answer in 3 s", "S: died (signal 9)", "S: Start -> died"},
     "summary: S was stopped"},
    {"SpinsAskingTheKernel", "program S hostile_object spin",
     {"S: started as oid 2", "S: entry table registered (11 entries)",
      "S: start-up follow-up {13, 11}", "S: end of start-up", "S: Init -> status 0",
      "S: no answer in 3 s", "S: died (signal 9)", "S: Start -> died"},
     "summary: S was stopped"},
    {"StopsItself", "program S hostile_object stop",
     {"S: started as oid 2", "S: entry table registered (11 entries)",
      "S: start-up follow-up {13, 11}", "S: end of start-up", "S: Init -> status 0",
      "S: no answer in 3 s", "S: died (signal 9)", "S: Start -> died"},
     "summary: S was stopped"},
};
// clang-format on

// Each case waits out the watchdog's 3 s; as cases of their own they wait side by side.
class FaultWatchdogSilent : public ::testing::TestWithParam<SilentCase> {};

TEST_P(FaultWatchdogSilent, AnObjectThatNeverAnswersIsEndedAndTheRestRuns) {
  const SilentCase& c = GetParam();
  auto run = qbxtest::BootSystem(std::string("watchdog 3\nprogram A zelko_testobject\n") +
                                 c.program + "\nprogram B zelko_testobject call:A:4:7\n");
  EXPECT_EQ(run.exitStatus, 1);
  EXPECT_EQ(run.LogOf("S: "), c.log);
  EXPECT_EQ(run.LogOf("summary: "), (Lines{c.summary}));
  // A and B run their whole life cycle, B's call included.
  EXPECT_EQ(run.LogOf("B: Destroy -> ").size(), 1u);
  EXPECT_EQ(run.Console("B")[4],
            "call:A:4:7 -> status 0 reply 00000007 eeeeeeee eeeeeeee eeeeeeee");
  EXPECT_EQ(run.LogOf("A: Destroy -> ").size(), 1u);
}

INSTANTIATE_TEST_SUITE_P(Objects, FaultWatchdogSilent, ::testing::ValuesIn(kSilentCases),
                         [](const auto& info) { return std::string(info.param.name); });

// An object that floods the kernel with requests and reads none of the answers: once its channel
// stays full for the watchdog's time, it is ended and the others go on.
TEST(FaultWatchdog, AnObjectThatReadsNoAnswerIsEndedAndTheRestRuns) {
  auto run = qbxtest::BootSystem(
      "watchdog 3\n"
      "program A zelko_testobject\n"
      "program D hostile_object deaf\n"
      "program B zelko_testobject call:A:4:7\n");
  EXPECT_EQ(run.exitStatus, 1);
  // clang-format off
  EXPECT_EQ(run.LogOf("D: "),
            (Lines{"D: started as oid 2", "D: entry table registered (11 entries)",
                   "D: start-up follow-up {13, 11}", "D: end of start-up", "D: Init -> status 0",
                   "D: took no packet in 3 s", "D: died (signal 9)", "D: Start -> died"}));
  // clang-format on
  EXPECT_EQ(run.LogOf("summary: "), (Lines{"summary: D was stopped"}));
  EXPECT_EQ(run.Console("B")[4],
            "call:A:4:7 -> status 0 reply 00000007 eeeeeeee eeeeeeee eeeeeeee");
  EXPECT_EQ(run.LogOf("A: Destroy -> ").size(), 1u);
  EXPECT_EQ(run.LogOf("B: Destroy -> ").size(), 1u);
}

TEST(FaultWatchdog, ACallIntoAnInvocationThatNeverEndsFailsAndTheCallerGoesOn) {
  auto run = qbxtest::BootSystem(
      "watchdog 3\n"
      "program H hostile_object\n"
      "program A zelko_testobject\n"
      "program B zelko_testobject call:H:5 call:A:4:7 send:H:4\n");
  EXPECT_EQ(run.exitStatus, 1);
  // clang-format off
  EXPECT_EQ(run.Console("B"),
            (Lines{"library static ready", "constructed as oid 3", "DoInit reason 0", "DoStart",
                   "call:H:5 -> status 8 reply eeeeeeee eeeeeeee eeeeeeee eeeeeeee",
                   "call:A:4:7 -> status 0 reply 00000007 eeeeeeee eeeeeeee eeeeeeee",
                   "find H failed", "send:H:4 -> status 3 reply eeeeeeee eeeeeeee eeeeeeee eeeeeeee", "DoStop",
                   "DoDestroy"}));
  // clang-format on
  EXPECT_EQ(run.LogOf("H: no answer"), (Lines{"H: no answer in 3 s"}));
  EXPECT_EQ(run.LogOf("summary: "), (Lines{"summary: H was stopped"}));
}

TEST(FaultWatchdog, ATimerAtOrBeforeNowFiresInTheNextRoundAndTimeMovesOn) {
  // H's timer is set at 0 and set again at 0 each time it fires: at 0, with A's timer at 5 ms,
  // then every millisecond up to the run length.
  auto run = qbxtest::BootSystem(
      "runlength 20\n"
      "program H hostile_object past-timer\n"
      "program A zelko_testobject timer:5000\n");
  ASSERT_EQ(run.exitStatus, 0) << run.output;
  EXPECT_EQ(run.LogOf("run: "), (Lines{"run: ended at virtual time 20 ms"}));
  EXPECT_EQ(run.Console("H"),
            (Lines{"tallied 0 messages", "past-due timer fired 17 times, last at 20000"}));
  EXPECT_EQ(run.Console("A")[5], "timer 5000 now 5000");
}

}  // namespace
