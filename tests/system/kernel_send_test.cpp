// The status of every Send and platform timer request, seen by the caller at the moment of the
// call, also when the request travels one way: after a send that was taken, a target that died
// or a selector never registered still fails at once, and a limit refuses exactly the request
// beyond it, however the room came and went in the invocation. One-way records that a loader
// should never send are refused with a log line and leave the object's requests in step.
#include <gtest/gtest.h>

#include "tests/support/system_boot.h"

namespace {

using Lines = std::vector<std::string>;

// The lines B printed after DoStart (its actions), up to its DoStop.
Lines Actions(const qbxtest::BootRun& run) {
  Lines out;
  bool on = false;
  for (const auto& l : run.Console("B")) {
    if (l == "DoStop") break;
    if (on) out.push_back(l);
    if (l == "DoStart") on = true;
  }
  return out;
}

std::string Sent(const std::string& action, int status, const char* reply = "eeeeeeee") {
  return action + " -> status " + std::to_string(status) + " reply " + reply +
         " eeeeeeee eeeeeeee eeeeeeee";
}

struct StatusCase {
  const char* name;
  const char* directives;  // boot lines before the programs
  const char* actions;     // B's actions
  Lines expected;          // what B prints of them
  Lines overLog;           // B's "over its limit" log lines
};

TEST(KernelSend, EveryStatusAtTheMomentOfTheCall) {
  const StatusCase cases[] = {
      {"taken, twice", "", "send:A:9 send:A:9", {Sent("send:A:9", 0), Sent("send:A:9", 0)}, {}},
      {"life-cycle selector",
       "",
       "send:A:9 send:A:2",
       {Sent("send:A:9", 0), Sent("send:A:2", 16)},
       {}},
      {"selector not registered beside a taken one",
       "",
       "send:A:9 send:A:99 send:A:9",
       {Sent("send:A:9", 0), Sent("send:A:99", 5), Sent("send:A:9", 0)},
       {}},
      {"target died after a taken send",
       "",
       "send:1:9 call:1:8 send:1:9",
       {Sent("send:1:9", 0), Sent("call:1:8", 8), Sent("send:1:9", 3)},
       {}},
      {"target died before any send",
       "",
       "call:1:8 send:1:9",
       {Sent("call:1:8", 8), Sent("send:1:9", 3)},
       {}},
      {"unknown object",
       "",
       "bad:selector",
       {"unregistered selector -> 5", "unknown object -> 3"},
       {}},
      {"too large", "", "bad:too-large", {"too large -> 13"}, {}},
      {"the send beyond the limit",
       "limit messages 2",
       "send:A:9 send:A:9 send:A:9 send:A:9",
       {Sent("send:A:9", 0), Sent("send:A:9", 0), Sent("send:A:9", 18), Sent("send:A:9", 18)},
       {"B: over its limit of 2 queued messages"}},
      // The reply box's message leaves the queue when B receives it: room for two sends again.
      {"room regained in the invocation",
       "limit messages 2",
       "rbox:A:4:1 send:A:9 send:A:9 send:A:9",
       {Sent("rbox:A:4:1", 0, "00000001"), Sent("send:A:9", 0), Sent("send:A:9", 0),
        Sent("send:A:9", 18)},
       {"B: over its limit of 2 queued messages"}},
      {"timers",
       "limit timers 2",
       "timer:1000 timer:2000:99 timer:3000:2 timer:4000 timer:5000",
       {"timer:1000 -> status 0", "timer:2000:99 -> status 5", "timer:3000:2 -> status 5",
        "timer:4000 -> status 0", "timer:5000 -> status 18", "timer 1000 now 1000",
        "timer 4000 now 4000"},
       {"B: over its limit of 2 timers"}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    auto run = qbxtest::BootSystem(std::string(c.directives) +
                                   "\nrunlength 10\nprogram A zelko_testobject\n"
                                   "program B zelko_testobject " +
                                   c.actions + "\n");
    EXPECT_EQ(Actions(run), c.expected) << run.output;
    EXPECT_EQ(run.LogOf("B: over"), c.overLog);
    EXPECT_EQ(run.LogOf("B: refused"), Lines{});
  }
}

TEST(KernelSend, TakenSendsAndTimersArriveInOrderWithTheClock) {
  auto run = qbxtest::BootSystem(
      "runlength 10\n"
      "program A zelko_testobject\n"
      "program B zelko_testobject send:A:9 timer:3000 send:A:9 timer:1000 call:A:9 send:A:9\n");
  // The call runs at once, ahead of the queued sends, which keep their order; the timers fire by
  // their time, and the clock B reads in each is the timer's.
  EXPECT_EQ(Actions(run),
            (Lines{Sent("send:A:9", 0), "timer:3000 -> status 0", Sent("send:A:9", 0),
                   "timer:1000 -> status 0",
                   "call:A:9 -> status 0 reply 00000002 00000001 eeeeeeee eeeeeeee",
                   Sent("send:A:9", 0), "timer 1000 now 1000", "timer 3000 now 3000"}));
  EXPECT_EQ(run.Console("A"),
            (Lines{"library static ready", "constructed as oid 1", "DoInit reason 0", "DoStart",
                   "count 1 from oid 2", "count 2 from oid 2", "count 3 from oid 2",
                   "count 4 from oid 2", "DoStop", "DoDestroy"}));
}

TEST(KernelSend, OneWayRecordsThatWouldFailAreRefusedAndTheObjectGoesOn) {
  auto run = qbxtest::BootSystem(
      "program A zelko_testobject\n"
      "program B zelko_testobject bad:one-way call:A:4:6\n");
  EXPECT_EQ(Actions(run), (Lines{"one-way refused, then send -> 0",
                                 Sent("call:A:4:6", 0, "00000006"), "count 1 from oid 2"}));
  EXPECT_EQ(run.LogOf("B: refused"),
            (Lines{"B: refused request: send to {2, 99} (status 5, sent one way)",
                   "B: refused request: send to {2, 2} (status 16, sent one way)",
                   "B: refused request: send to {77, 4} (status 3, sent one way)",
                   "B: refused request: message record of the wrong size",
                   "B: refused request: timer on selector 99 (status 5, sent one way)",
                   "B: refused request: timer record of the wrong size"}));
  EXPECT_EQ(run.LogOf("B: Destroy"), (Lines{"B: Destroy -> status 3"}));

  auto limited = qbxtest::BootSystem(
      "limit messages 1\n"
      "program B zelko_testobject bad:one-way-limit\n");
  EXPECT_EQ(Actions(limited),
            (Lines{"one-way beyond the limit, then send -> 18", "count 1 from oid 1"}));
  EXPECT_EQ(limited.LogOf("B: over"), (Lines{"B: over its limit of 1 queued messages"}));
  EXPECT_EQ(limited.LogOf("B: refused"),
            (Lines{"B: refused request: send beyond the limit (status 18, sent one way)"}));
}

}  // namespace
