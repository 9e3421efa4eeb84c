#include "host/client/move_outcomes.h"

#include <gtest/gtest.h>

namespace host::client {
namespace {

using Lines = std::vector<std::string>;

MoveOutcomes Watching(const std::string& text) {
  const scenario::ParseResult parsed = scenario::Parse(text, "a.scn");
  EXPECT_TRUE(parsed.ok()) << parsed.error;
  MoveOutcomes outcomes;
  outcomes.Watch(parsed.events, "a.scn");
  return outcomes;
}

void Finish(MoveOutcomes* o, bool complete, int id, const char* mask, const char* name,
            uint64_t us) {
  o->OnConsoleLine("/bin/kinex_client",
                   std::string("FinishCommand ") + (complete ? "0x01030001" : "0x01030002") +
                       " id=" + std::to_string(id) + " mask=" + mask + " name=" + name + " frame=0",
                   us);
}

// Kinex's diagnostics name the command they belong to by its name or its network, whatever else
// ends before it; the parts are told whole body, head, legs, tail, and the scenario's order within.
TEST(MoveOutcomes, KinexsDiagnosticsGoToTheirCommands) {
  MoveOutcomes o = Watching(
      "at 0ms move type=after mask=0x010 name=oWalking id=1\n"
      "at 0ms move type=after mask=0x100 name=oWalking id=2\n"
      "at 0ms move type=after mask=0x111 name=oSitting id=3\n");
  o.OnConsoleLine("/bin/kinex", "Kinex::NotifyMoveAfter no entry for oWalking", 1000);
  o.OnConsoleLine("/bin/kinex", "Kinex::ProcessToFailToSearch ### error ###", 1000);
  o.OnConsoleLine("/bin/kinex", "\tpath search error", 1000);
  o.OnConsoleLine("/bin/kinex", "\tnetType_  = 0", 1000);
  o.OnConsoleLine("/bin/kinex", "\tnetworkID = 0", 1000);
  o.OnConsoleLine("/bin/kinex", "\t0: src  = oStanding", 1000);
  o.OnConsoleLine("/bin/kinex", "\t1: src  = oStay", 1000);
  // Another object's lines of the same words are not Kinex's.
  o.OnConsoleLine("/bin/gaitra", "Kinex::NotifyMoveAfter no entry for oSitting", 1000);
  Finish(&o, false, 3, "0x00000111", "oSitting", 2000);
  Finish(&o, false, 2, "0x00000100", "oWalking", 2000);
  Finish(&o, true, 1, "0x00000010", "oWalking", 9000);
  EXPECT_EQ(
      o.Lines(0),
      (Lines{"moves: whole body: id 3 oSitting (a.scn:3 at 0 ms): incomplete at 2 ms: no path "
             "from oStanding to oSitting in the whole body network",
             "moves: head: id 2 oWalking (a.scn:2 at 0 ms): incomplete at 2 ms: no posture or "
             "motion oWalking in the head network",
             "moves: legs: id 1 oWalking (a.scn:1 at 0 ms): complete at 9 ms"}));
  EXPECT_EQ(o.Failures(),
            "moves failed: head id 2 oWalking (no posture or motion oWalking in the head network), "
            "whole body id 3 oSitting (no path from oStanding to oSitting in the whole body "
            "network)");
}

// A count is read as the client reads it, decimal: count=08 sends eight commands, ids 1 to 8, and
// each is watched.
TEST(MoveOutcomes, ACountIsDecimalAsTheClientSendsIt) {
  MoveOutcomes o = Watching("at 0ms move type=after mask=0x100 name=oStay id=1 count=08\n");
  Finish(&o, false, 8, "0x00000100", "oStay", 1000);
  const Lines lines = o.Lines(0);
  ASSERT_EQ(lines.size(), 8u);
  EXPECT_EQ(lines[0], "moves: head: id 1 oStay (a.scn:1 at 0 ms): not ended when the run ended");
  EXPECT_EQ(lines[7],
            "moves: head: id 8 oStay (a.scn:1 at 0 ms): incomplete at 1 ms: Kinex gave no reason");
}

// Without a diagnostic: a stop reaches its own part and the whole body (every part when it is the
// whole body's), an interrupting move stops what was sent before it, an emergency stop every part;
// then a death; an answer never given is told too. None of these fails the run.
TEST(MoveOutcomes, StopsDeathsAndNoAnswer) {
  MoveOutcomes o = Watching(
      "at 0ms move type=after mask=0x100 name=oStay id=1\n"
      "at 0ms move type=after mask=0x010 name=oStanding id=2 count=2\n"
      "at 5ms move type=stop mask=0x100 id=9\n"
      "at 6ms move type=interrupt mask=0x010 name=oWalking id=4\n"
      "at 7ms move type=after mask=0x001 name=oStay id=5\n"
      "at 9ms move type=estop mask=0x111 id=9\n"
      "at 20ms move type=after mask=0x001 name=oSwinging id=6\n"
      "at 20ms move type=after mask=0x001 name=oStay id=7\n");
  Finish(&o, false, 1, "0x00000100", "oStay", 5000);
  Finish(&o, false, 3, "0x00000010", "oStanding", 6000);
  Finish(&o, false, 2, "0x00000010", "oStanding", 6000);
  Finish(&o, false, 5, "0x00000001", "oStay", 9000);
  o.OnDeath("SWAYKA", "/bin/swayka", 30000);
  Finish(&o, false, 6, "0x00000001", "oSwinging", 30000);
  // A FinishCommand of no command of the scenario is no outcome.
  Finish(&o, false, 8, "0x00000001", "oStay", 30000);
  // clang-format off
  const Lines expected = {
      "moves: head: id 1 oStay (a.scn:1 at 0 ms): incomplete at 5 ms: stopped at 5 ms (a.scn:3)",
      "moves: legs: id 2 oStanding (a.scn:2 at 0 ms): incomplete at 6 ms: stopped at 6 ms (a.scn:4)",
      "moves: legs: id 3 oStanding (a.scn:2 at 0 ms): incomplete at 6 ms: stopped at 6 ms (a.scn:4)",
      "moves: legs: id 4 oWalking (a.scn:4 at 6 ms): not ended when the run ended",
      "moves: tail: id 5 oStay (a.scn:5 at 7 ms): incomplete at 9 ms: emergency stop at 9 ms (a.scn:6)",
      "moves: tail: id 6 oSwinging (a.scn:7 at 20 ms): incomplete at 30 ms: SWAYKA died at 30 ms",
      "moves: tail: id 7 oStay (a.scn:8 at 20 ms): not ended when the run ended",
  };
  // clang-format on
  EXPECT_EQ(o.Lines(20000), expected);
  EXPECT_EQ(o.Failures(), "");
}

// The summary names the first three failed commands and counts the rest; a mask no network takes
// needs no diagnostic.
TEST(MoveOutcomes, TheSummaryNamesThreeAndCountsTheRest) {
  MoveOutcomes o = Watching("at 0ms move type=after mask=0x112 name=oStay id=1 count=5\n");
  for (int id = 1; id <= 5; ++id) Finish(&o, false, id, "0x00000112", "oStay", 0);
  EXPECT_EQ(o.Failures(),
            "moves failed: mask 0x00000112 id 1 oStay (no network takes mask 0x00000112), mask "
            "0x00000112 id 2 oStay (no network takes mask 0x00000112), mask 0x00000112 id 3 oStay "
            "(no network takes mask 0x00000112) and 2 more");
}

// The scenario has played once its last event is due and every move it sent has ended; a run that
// ended before names the events it did not play: how many, and the first.
TEST(MoveOutcomes, PlayedWholeOrNot) {
  MoveOutcomes o = Watching(
      "at 0ms move type=after mask=0x100 name=oStay id=1\n"
      "at 10ms move type=estop mask=0x111\n"
      "at 8000ms attitude roll=0 pitch=0\n"
      "at 9000ms paw leg=0 state=up\n"
      "at 9000ms paw leg=0 state=down\n");
  EXPECT_FALSE(o.Played(9000000));
  Finish(&o, true, 1, "0x00000100", "oStay", 5000);
  EXPECT_FALSE(o.Played(8999999));
  EXPECT_TRUE(o.Played(9000000));
  EXPECT_EQ(o.Lines(5000000),
            (Lines{"moves: head: id 1 oStay (a.scn:1 at 0 ms): complete at 5 ms",
                   "not played: 3 events after the run's end at 5000 ms, first a.scn:3 at 8000 "
                   "ms"}));
  EXPECT_EQ(
      Watching("at 9000ms move type=after mask=0x100 name=oStay id=1\n").Lines(5000000),
      (Lines{"moves: head: id 1 oStay (a.scn:1 at 9000 ms): not sent: the run ended first",
             "not played: 1 event after the run's end at 5000 ms, first a.scn:1 at 9000 ms"}));
  EXPECT_EQ(o.Lines(8000000).back(),
            "not played: 2 events after the run's end at 8000 ms, first a.scn:4 at 9000 ms");
  EXPECT_EQ(o.Lines(9000000).size(), 1u);
}

// Once the client says it cannot play its scenario, or it or Kinex dies, no move is answered any
// more: the scenario counts as played once its last event is due.
TEST(MoveOutcomes, NoAnswerIsAwaitedFromAClientOrKinexThatIsGone) {
  const std::string text =
      "at 0ms move type=after mask=0x100 name=oStay id=1\nat 50ms paw leg=0 state=up\n";
  MoveOutcomes refused = Watching(text);
  refused.OnConsoleLine("/bin/kinex_client", "kinex_client: a.scn:1: a reason", 0);
  EXPECT_FALSE(refused.Played(49999));
  EXPECT_TRUE(refused.Played(50000));
  EXPECT_EQ(refused.Lines(50000),
            Lines{"moves: head: id 1 oStay (a.scn:1 at 0 ms): no answer: the client could not play "
                  "its scenario"});
  MoveOutcomes kinexDied = Watching(text);
  kinexDied.OnDeath("Kinex", "/bin/kinex", 20000);
  EXPECT_TRUE(kinexDied.Played(50000));
  EXPECT_EQ(kinexDied.Lines(50000),
            Lines{"moves: head: id 1 oStay (a.scn:1 at 0 ms): no answer: Kinex died at 20 ms"});
  MoveOutcomes engineDied = Watching(text);
  engineDied.OnDeath("TRAKTA", "/bin/trakta", 20000);
  EXPECT_FALSE(engineDied.Played(50000));
}

// Without a client, or with a client whose scenario cannot be read, nothing is told.
TEST(MoveOutcomes, NothingWithoutTheClient) {
  MoveOutcomes o;
  o.WatchProgram("/bin/zelko_testobject", {}, "a.scn");
  o.WatchProgram("/bin/kinex_client", {"/nonexistent/a.scn"}, "");
  EXPECT_FALSE(o.Watching());
  Finish(&o, false, 1, "0x00000112", "oStay", 0);
  EXPECT_EQ(o.Lines(0), Lines{});
  EXPECT_EQ(o.Failures(), "");
}

}  // namespace
}  // namespace host::client
