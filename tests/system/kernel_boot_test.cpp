// Boot, start-up and life cycle of object programs on the real kernel.
#include <gtest/gtest.h>

#include <fstream>

#include "tests/support/system_boot.h"

namespace {

using Lines = std::vector<std::string>;

TEST(KernelBoot, StartUpRegistersThenLifeCycleRepliesInOrder) {
  // A failed Init does not take A out of the run: Start, Stop and Destroy still reach it, and B
  // runs beside it as usual. Only the exit status and the summary show the failure.
  auto run = qbxtest::BootSystem(
      "program A zelko_testobject --init-status 7\n"
      "program B zelko_testobject\n");
  // A's Init failed: the run says so in its status and its summary.
  ASSERT_EQ(run.exitStatus, 1) << run.output;
  EXPECT_EQ(run.LogOf("summary: "), (Lines{"summary: A failed Init"}));
  // Library statics are built before the object instance, whose constructor already knows its OID.
  EXPECT_EQ(run.Console("A"), (Lines{"library static ready", "constructed as oid 1",
                                     "DoInit reason 0", "DoStart", "DoStop", "DoDestroy"}));
  // clang-format off
  EXPECT_EQ(run.LogOf("A: "), (Lines{"A: started as oid 1",
                                     "A: entry table registered (15 entries)",
                                     "A: start-up follow-up {13, 15}", "A: end of start-up",
                                     "A: Init -> status 7", "A: Start -> status 0",
                                     "A: Stop -> status 0", "A: Destroy -> status 3"}));
  // clang-format on
  // Init and Start in boot order, Stop and Destroy in reverse.
  Lines calls;
  // The arrow marks a life-cycle reply, so start-up lines such as "A: end of start-up" drop out
  // and the order between the two objects can be checked in one list.
  for (const auto& line : run.kernelLog) {
    if (line.find(" -> ") != std::string::npos) calls.push_back(line);
  }
  EXPECT_EQ(calls, (Lines{"A: Init -> status 7", "B: Init -> status 0", "A: Start -> status 0",
                          "B: Start -> status 0", "B: Stop -> status 0", "A: Stop -> status 0",
                          "B: Destroy -> status 3", "A: Destroy -> status 3"}));
}

TEST(KernelBoot, RefusedEntryTableSkipsTheFollowUpButEndsStartUp) {
  // C comes first so that it takes oid 1 even though its table is refused; A then has to start
  // normally after it.
  auto run = qbxtest::BootSystem("program C zelko_badtable\nprogram A zelko_testobject\n");
  ASSERT_EQ(run.exitStatus, 1);
  EXPECT_EQ(run.LogOf("summary: "), (Lines{"summary: C failed Init"}));
  // With its table refused, C has no entries to call: each life-cycle phase logs a "no ... entry"
  // line in place of a reply, and the missing Init counts as a failed one in the summary.
  EXPECT_EQ(run.LogOf("C: "),
            (Lines{"C: started as oid 1", "C: entry table refused (selector 4 twice)",
                   "C: end of start-up", "C: no Init entry", "C: no Start entry",
                   "C: no Stop entry", "C: no Destroy entry"}));
  // Eight lines are one full life: started, table registered, follow-up, end of start-up, then the
  // four life-cycle replies.
  EXPECT_EQ(run.LogOf("A: ").size(), 8u);
}

TEST(KernelBoot, ProgramThatCannotStartIsLoggedAndTheRestRuns) {
  auto run = qbxtest::BootSystem("program X ./no-such-program\nprogram A zelko_testobject\n");
  ASSERT_EQ(run.exitStatus, 1);
  EXPECT_EQ(run.LogOf("summary: "), (Lines{"summary: X died"}));
  // A relative program path is taken from the folder of the boot description, and its "./" stays
  // in the message, hence the "/./" here.
  const std::string why = run.directory + "/./no-such-program: No such file or directory";
  EXPECT_EQ(run.LogOf("X: "), (Lines{"X: cannot start " + why}));
  EXPECT_EQ(run.LogOf("A: ")[4], "A: Init -> status 0");
  EXPECT_EQ(run.errors, "zelko: cannot start " + why + "\n");
}

TEST(KernelBoot, BadBootDescriptionIsRefusedWithItsLine) {
  auto run = qbxtest::BootSystem("program A zelko_testobject\nspeed 3\n");
  // Status 2 means that the boot description was refused; a run that took place but had a failing
  // object ends with 1.
  EXPECT_EQ(run.exitStatus, 2);
  std::ifstream err(run.directory + "/stderr.txt");
  std::string line;
  std::getline(err, line);
  EXPECT_EQ(line, "zelko: " + run.directory + "/test.boot: line 2: unknown directive 'speed'");
}

TEST(KernelBoot, ConsoleInputIsEditedAndDeliveredLineByLine) {
  auto dir = qbxtest::ScratchDirectory();
  // The temporary stream is destroyed at the end of this statement, which flushes and closes the
  // file before the boot reads it.
  std::ofstream(dir + "/input.txt") << "ab\bc\n\bxyz\n";
  auto run = qbxtest::BootSystem("program A zelko_testobject read-console\ninput A " + dir +
                                 "/input.txt\n");
  // The backspace after "ab" removes the b, leaving "ac". The one at the start of the second line
  // finds nothing to remove and does not reach back into the line already ended, so "xyz" arrives
  // whole.
  EXPECT_EQ(run.Console("A")[4], "console input 'ac|xyz|'");
}

TEST(KernelBoot, PlatformTimersAdvanceVirtualTimeUpToTheRunLength) {
  // Timers count in microseconds and the run length in milliseconds: the timer at 5000 is accepted
  // with status 0 but lies beyond 4 ms and never fires, while two timers due at the same time both
  // fire.
  auto run = qbxtest::BootSystem(
      "program A zelko_testobject timer:5000 timer:2000 timer:2000\nrunlength 4\n");
  EXPECT_EQ(run.Console("A"),
            (Lines{"library static ready", "constructed as oid 1", "DoInit reason 0", "DoStart",
                   "timer:5000 -> status 0", "timer:2000 -> status 0", "timer:2000 -> status 0",
                   "timer 2000 now 2000", "timer 2000 now 2000", "DoStop", "DoDestroy"}));
  // The last timer fires at 2 ms, yet the clock goes on to the full run length.
  EXPECT_EQ(run.LogOf("run: "), (Lines{"run: ended at virtual time 4 ms"}));
}

TEST(KernelBoot, RealTimeModeRunsTheSameTimers) {
  auto run = qbxtest::BootSystem("program A zelko_testobject timer:3000\ntime realtime\n");
  EXPECT_EQ(run.Console("A")[5], "timer 3000 now 3000");
  // No run length is given here, and the run ends with its last timer: 3000 microseconds are 3 ms.
  EXPECT_EQ(run.LogOf("run: "), (Lines{"run: ended at virtual time 3 ms"}));
}

TEST(KernelBoot, TwoRunsOfOneBootGiveTheSameOutput) {
  const char* boot =
      "program A zelko_testobject\n"
      "program B zelko_testobject send:A:9 call:A:9 rbox:A:4:1 call:A:7 send:A:9 timer:100\n"
      "program D zelko_testobject send:A:9 send:B:9 call:B:4:3\n";
  auto first = qbxtest::BootSystem(boot);
  auto second = qbxtest::BootSystem(boot);
  EXPECT_EQ(first.output, second.output);
  // Two empty or cut-off outputs would also be equal; the minimum size rules that out.
  EXPECT_GT(first.output.size(), 1000u);
}

TEST(KernelBoot, BothTransportsGiveTheSameOutput) {
  // Calls, sends (one way once taken), a reply box, timers and the clock, and a crash.
  const char* boot =
      "runlength 10\n"
      "program A zelko_testobject\n"
      "program B zelko_testobject send:A:9 call:A:9 send:A:9 rbox:A:4:1 timer:3000 timer:1000 "
      "send:A:9 call:A:8 send:1:9\n"
      "program D zelko_testobject send:B:9 send:B:9 call:B:4:3 timer:2000\n";
  // Selector 8 kills A, after which a lookup by name would fail; the last send therefore names A
  // by its oid, 1, to reach the dead target itself.
  auto socket = qbxtest::BootSystem(boot, "--transport socket");
  auto shm = qbxtest::BootSystem(boot, "--transport shm");
  EXPECT_EQ(socket.output, shm.output);
  EXPECT_EQ(socket.kernelLog, shm.kernelLog);
  EXPECT_EQ(socket.Console("B"), shm.Console("B"));
  EXPECT_GT(socket.output.size(), 1000u);
}

}  // namespace
