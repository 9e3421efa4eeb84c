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
    for (const char* mark : {": livelock", ": stopped:", ": died", "stood still", "crawled"}) {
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
     {"run: virtual time stood still at 2 ms for 2 s; kept busy by: H",
      "H: stopped: virtual time stood still at 2 ms", "H: died (signal 9)"},
     false, {}, "summary: H was stopped"},
    {"TwoObjectsBelowTheBoundMeetTheGuard",
     "watchdog 2\nlimit deliveries-per-instant 1000000000\n"
     "program H1 hostile_object loop:H2:2\nprogram H2 hostile_object\n",
     {"run: virtual time stood still at 2 ms for 2 s; kept busy by: H1, H2",
      "H1: stopped: virtual time stood still at 2 ms", "H1: died (signal 9)",
      "H2: stopped: virtual time stood still at 2 ms", "H2: died (signal 9)"},
     false, {}, "summary: H1 was stopped, H2 was stopped"},
    // C's timer fires in the stuck instant too: it was invoked there but kept nothing busy.
    {"AnObjectOnlyInvokedInTheInstantGoesOn",
     "watchdog 2\nlimit deliveries-per-instant 1000000000\n"
     "program C zelko_testobject timer:2000\nprogram H hostile_object loop:H:2\n",
     {"run: virtual time stood still at 2 ms for 2 s; kept busy by: H",
      "H: stopped: virtual time stood still at 2 ms", "H: died (signal 9)"},
     false, {}, "summary: H was stopped"},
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

// H re-arms its timer 1 us after each firing: virtual time moves, by less than a quarter of the
// watchdog's 2 s of wall in rounds a microsecond apart. The guard names and ends H alone (C's one
// timer fired in the crawl too), and the run ends where the clock stood; A's timer at 1 s of
// virtual time was never reached.
TEST(FaultStandstillCrawl, TheObjectWhoseTimersCrawlIsEndedAndTheRunEnds) {
  auto run = qbxtest::BootSystem(
      "watchdog 2\nprogram A zelko_testobject timer:1000000\nprogram C zelko_testobject "
      "timer:300\nprogram H hostile_object crawl\nprogram B zelko_testobject call:A:4:7\n");
  EXPECT_EQ(run.exitStatus, 1);
  const Lines endings = Endings(run);
  ASSERT_EQ(endings.size(), 3u) << run.output;
  // Where the clock stood depends on the machine's speed: below the bound's 500 ms, and the same
  // in each line.
  const std::string from = "run: virtual time crawled from 0 ms to ";
  ASSERT_TRUE(endings[0].starts_with(from)) << endings[0];
  const std::string stood =
      endings[0].substr(from.size(), endings[0].find(" ms in ") - from.size());
  EXPECT_LT(std::stoul(stood), 500u);
  EXPECT_EQ(endings, (Lines{from + stood + " ms in 2 s; kept busy by: H",
                            "H: stopped: virtual time crawled from 0 ms to " + stood + " ms in 2 s",
                            "H: died (signal 9)"}));
  EXPECT_EQ(run.LogOf("summary: "), (Lines{"summary: H was stopped"}));
  EXPECT_EQ(run.LogOf("run: ended"), (Lines{"run: ended at virtual time " + stood + " ms"}));
  EXPECT_EQ(run.Console("C")[5], "timer 300 now 300");
  EXPECT_EQ(run.Console("B")[4],
            "call:A:4:7 -> status 0 reply 00000007 eeeeeeee eeeeeeee eeeeeeee");
  EXPECT_EQ(run.LogOf("A: Stop -> "), (Lines{"A: Stop -> status 0"}));
}

}  // namespace
