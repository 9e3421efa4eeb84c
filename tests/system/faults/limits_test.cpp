// Per-object limits: an object that floods the kernel with regions, messages, reply boxes or
// timers is refused at its limit with status 18 and one log line; the messages it got accepted
// all arrive, and the other objects go on.
#include <gtest/gtest.h>

#include "tests/support/system_boot.h"

namespace {

using Lines = std::vector<std::string>;

struct LimitCase {
  const char* action;     // hostile_object's argument
  const char* directive;  // a limit line of the boot description, or ""
  const char* console;    // what H prints of its flood
  const char* log;        // the one log line
  int tallied;            // messages T received from H
};

TEST(FaultLimits, AFloodIsRefusedAtTheLimitAndTheOthersGoOn) {
  const LimitCase cases[] = {
      {"regions", "", "regions: 256, then status 18", "H: over its limit of 256 shared regions", 0},
      {"regions:1048576", "limit region-bytes 4194304", "regions: 4, then status 18",
       "H: over its limit of 4194304 bytes of shared regions", 0},
      {"sends:T:4", "limit messages 40", "sends: 40, then status 18",
       "H: over its limit of 40 queued messages", 40},
      {"sends:T:4", "", "sends: 512, then status 18", "H: over its limit of 512 queued messages",
       512},
      {"boxes:T:4", "limit reply-boxes 10", "boxes: 10, then status 18",
       "H: over its limit of 10 reply boxes", 10},
      {"timers", "", "timers: 256, then status 18", "H: over its limit of 256 timers", 0},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.action);
    auto run = qbxtest::BootSystem(std::string(c.directive) +
                                   "\nrunlength 50\n"
                                   "program T hostile_object\n"
                                   "program H hostile_object " +
                                   c.action + " " + c.action +
                                   "\n"
                                   "program A zelko_testobject\n"
                                   "program B zelko_testobject share:A call:A:4:7 rbox:A:4:8 "
                                   "timer:20000\n");
    ASSERT_EQ(run.exitStatus, 0) << run.output;
    // Refused at the limit, and again at once when H tries a second time: one log line.
    const std::string console = c.console;
    EXPECT_EQ(run.Console("H")[0], console);
    EXPECT_EQ(run.Console("H")[1], console.substr(0, console.find(':')) + ": 0, then status 18");
    EXPECT_EQ(run.LogOf("H: over"), (Lines{c.log}));
    EXPECT_EQ(run.Console("T").back(), "tallied " + std::to_string(c.tallied) + " messages");
    // B, after H: a region, a call, a reply box and a timer, all as usual.
    const Lines b = run.Console("B");
    ASSERT_EQ(b.size(), 11u);
    EXPECT_EQ(b[4].substr(b[4].size() - 9), " status 0");
    EXPECT_EQ(Lines(b.begin() + 5, b.end()),
              (Lines{"call:A:4:7 -> status 0 reply 00000007 eeeeeeee eeeeeeee eeeeeeee",
                     "rbox:A:4:8 -> status 0 reply 00000008 eeeeeeee eeeeeeee eeeeeeee",
                     "timer:20000 -> status 0", "timer 20000 now 20000", "DoStop", "DoDestroy"}));
    EXPECT_EQ(run.Console("A")[4].substr(0, 7), "attach ");
    EXPECT_NE(run.Console("A")[4].find("-> status 0 0 word cafe"), std::string::npos);
  }
}

// An object that prints without end: its console stops at the limit, a write that would cross it
// refused whole, with one log line; the object and the others go on.
TEST(FaultLimits, ConsoleOutputStopsAtTheLimit) {
  auto run = qbxtest::BootSystem(
      "limit console-bytes 100000\n"
      "runlength 50\n"
      "program H hostile_object chatter:1000\n"
      "program A zelko_testobject\n"
      "program B zelko_testobject call:A:4:7\n");
  ASSERT_EQ(run.exitStatus, 0) << run.output;
  EXPECT_EQ(run.Console("H"), Lines(100, std::string(999, 'c')));
  EXPECT_EQ(run.LogOf("H: over"), (Lines{"H: over its limit of 100000 console bytes"}));
  EXPECT_EQ(run.LogOf("H: Stop -> "), (Lines{"H: Stop -> status 0"}));
  EXPECT_EQ(run.Console("B")[4],
            "call:A:4:7 -> status 0 reply 00000007 eeeeeeee eeeeeeee eeeeeeee");
}

// A flood of malformed requests: the first 16 are logged with their reason, the rest counted, so
// the kernel log stays short; the other objects go on.
TEST(FaultLimits, RefusedRequestsBeyondSixteenAreCountedNotLogged) {
  auto run = qbxtest::BootSystem(
      "runlength 50\n"
      "program H hostile_object garbage:20000\n"
      "program A zelko_testobject\n"
      "program B zelko_testobject call:A:4:7\n");
  ASSERT_EQ(run.exitStatus, 0) << run.output;
  EXPECT_EQ(run.Console("H")[0], "garbage: 20000 sent");
  EXPECT_EQ(run.LogOf("H: refused request: "),
            Lines(16, "H: refused request: message record of the wrong size"));
  EXPECT_EQ(run.LogOf("H: further"),
            (Lines{"H: further refused requests are counted, not logged"}));
  EXPECT_EQ(run.LogOf("H: 20000 "), (Lines{"H: 20000 requests refused in all"}));
  EXPECT_LT(run.kernelLog.size(), 100u);
  EXPECT_EQ(run.Console("B")[4],
            "call:A:4:7 -> status 0 reply 00000007 eeeeeeee eeeeeeee eeeeeeee");
  EXPECT_EQ(run.LogOf("B: Destroy -> ").size(), 1u);
}

}  // namespace
