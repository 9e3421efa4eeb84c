// Virtual time always moves: objects that keep sending into one instant are ended, by the bound of
// deliveries per instant or, when that is not reached, by the wall-clock guard; the others go on.
#include <gtest/gtest.h>

#include "tests/support/system_boot.h"

namespace {

using Lines = std::vector<std::string>;

// The kernel's lines that end an object or the run's standstill, in order.
Lines Endings(const qbxtest::BootRun& run) {
  Lines endings;
  for (const auto& line : run.kernelLog) {
    for (const char* mark : {": livelock", ": stopped:", ": died", "stood still"}) {
      if (line.find(mark) != std::string::npos) {
        endings.push_back(line);
        break;
      }
    }
  }
  return endings;
}

struct StandstillCase {
  const char* name;
  const char* boot;  // the bound and the looping objects, each starting its loop at 2 ms
  Lines endings;
  bool timeMovesOn;  // to A's timer at 5 ms, else the run ends at the standstill
  Lines survivor;    // the console of H2, when it outlives the loop
  const char* summary;
};
void PrintTo(const StandstillCase& c, std::ostream* out) { *out << c.name; }

// clang-format off
const StandstillCase kCases[] = {
    // The timer that starts the loop is the instant's first delivery, then 999 of H's own.
    {"OneObjectSendingToItselfMeetsTheBound",
     "limit deliveries-per-instant 1000\nprogram H hostile_object loop:H:2\n",
     {"H: livelock at 2 ms: 1000 deliveries in one instant", "H: died (signal 9)"},
     true, {}, "summary: H was stopped"},
    // H1 sent 500 of the 1000 deliveries, H2 499: H1 is ended, and H2 took every message of H1's.
    {"TwoObjectsSendingToEachOtherMeetTheBound",
     "limit deliveries-per-instant 1000\nprogram H1 hostile_object loop:H2:2\n"
     "program H2 hostile_object\n",
     {"H1: livelock at 2 ms: 1000 deliveries in one instant", "H1: died (signal 9)"},
     true, {"tallied 0 messages", "bounced 500 messages, last send status 0"},
     "summary: H1 was stopped"},
    {"OneObjectBelowTheBoundMeetsTheGuard",
     "watchdog 2\nlimit deliveries-per-instant 1000000000\nprogram H hostile_object loop:H:2\n",
     {"run: virtual time stood still at 2 ms for 2 s; invoked meanwhile: H",
      "H: stopped: virtual time stood still at 2 ms", "H: died (signal 9)"},
     false, {}, "summary: H was stopped"},
    {"TwoObjectsBelowTheBoundMeetTheGuard",
     "watchdog 2\nlimit deliveries-per-instant 1000000000\n"
     "program H1 hostile_object loop:H2:2\nprogram H2 hostile_object\n",
     {"run: virtual time stood still at 2 ms for 2 s; invoked meanwhile: H1, H2",
      "H1: stopped: virtual time stood still at 2 ms", "H1: died (signal 9)",
      "H2: stopped: virtual time stood still at 2 ms", "H2: died (signal 9)"},
     false, {}, "summary: H1 was stopped, H2 was stopped"},
};
// clang-format on

class FaultStandstill : public ::testing::TestWithParam<StandstillCase> {};

TEST_P(FaultStandstill, TheLoopingObjectsAreEndedAndTheOthersGoOn) {
  const StandstillCase& c = GetParam();
  auto run = qbxtest::BootSystem(std::string("program A zelko_testobject timer:5000\n") + c.boot +
                                 "program B zelko_testobject call:A:4:7\n");
  EXPECT_EQ(run.exitStatus, 1);
  EXPECT_EQ(Endings(run), c.endings);
  EXPECT_EQ(run.LogOf("summary: "), (Lines{c.summary}));
  if (!c.survivor.empty()) {
    EXPECT_EQ(run.Console("H2"), c.survivor);
  }
  // Time moves on past the loop (A's timer fires at 5 ms), or the guard ends the run where it
  // stood.
  const Lines timeMovedOn{"run: ended at virtual time 5 ms"};
  const Lines timeStood{"run: ended at virtual time 2 ms"};
  EXPECT_EQ(run.LogOf("run: ended"), c.timeMovesOn ? timeMovedOn : timeStood);
  Lines timers;
  for (const auto& line : run.Console("A")) {
    if (line.starts_with("timer ")) timers.push_back(line);
  }
  EXPECT_EQ(timers, c.timeMovesOn ? Lines{"timer 5000 now 5000"} : Lines{});
  // Before the loop, B's call was answered; after it, both are stopped and destroyed.
  EXPECT_EQ(run.Console("B")[4],
            "call:A:4:7 -> status 0 reply 00000007 eeeeeeee eeeeeeee eeeeeeee");
  EXPECT_EQ(run.LogOf("A: Stop -> "), (Lines{"A: Stop -> status 0"}));
  EXPECT_EQ(run.LogOf("B: Destroy -> "), (Lines{"B: Destroy -> status 3"}));
}

INSTANTIATE_TEST_SUITE_P(Loops, FaultStandstill, ::testing::ValuesIn(kCases),
                         [](const auto& info) { return std::string(info.param.name); });

}  // namespace
