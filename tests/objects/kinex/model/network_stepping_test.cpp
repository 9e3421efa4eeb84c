/*
 * Drives a Network through its working cycle: a command is added, Next plans a path and hands out
 * one step, and EndMotion or ApplyReturnStatus reports the result, which moves the state on. A
 * running arc must be ended before the next step comes out, and the command stays in the buffer
 * until its last step is reported. Results that do not fit, targets that cannot be reached and
 * commands that only hold the queue must leave the buffer as it was. The last tests cover the loop
 * motion of a posture and the rules for registering motions and setting postures.
 */
#include <gtest/gtest.h>

#include <algorithm>

#include "objects/kinex/model/network.h"
#include "tests/objects/kinex/model/network_fixture.h"

namespace {

using namespace kinextest;

const Block kZero{};

// Starts from an empty name and ignores the return code, so the result is never built from
// uninitialised bytes.
std::string PostureName(const Network& network) {
  ModelName name = {};
  network.GetCurrentPostureName(name);
  return name;
}

TEST(NetworkStepping, PostureCommandRunsItsPathArcByArc) {
  Network network = MakeNetwork({{"a", "oNeutral", "oSitting"}, {"b", "oSitting", "oStanding"}});
  ASSERT_EQ(network.AddPostureCommand("oStanding", MotionCommand::kNormal, 0x21, 5), 1);
  // A command waits and no path has been planned for it yet.
  EXPECT_EQ(network.NeedsPlan(), 1);
  EXPECT_EQ(network.CanStart(), 1);
  EXPECT_EQ(network.PathLength(), 0);  // CanStart plans into a scratch path only

  const char* expected[] = {"a", "b"};
  for (int i = 0; i < 2; ++i) {
    SCOPED_TRACE(expected[i]);
    Step step = Next(network);
    ASSERT_EQ(step.result, 1);
    EXPECT_EQ(step.kind, Network::kMotionStep);
    EXPECT_STREQ(step.motion.Name(), expected[i]);
    EXPECT_EQ(step.motion.EngineEntry(), kEngine);
    EXPECT_EQ(step.block, kZero);
    EXPECT_EQ(step.printed, "");
    EXPECT_EQ(network.IsOnArc(), 1);
    // While an arc runs, the state still gives the number of the posture it started from: 0 during
    // "a" and 1 during "b".
    EXPECT_EQ(network.State().NodeNumber(), uint32_t(i));  // the posture just left
    // The running arc still counts, so the length is 2 during "a" and 1 during "b"; ending the arc
    // shortens the path.
    EXPECT_EQ(network.PathLength(), 2 - i);
    EXPECT_EQ(network.CanStart(), 0);

    SequenceID finished = 0;
    ASSERT_EQ(EndMotion(network, expected[i], finished), 1);
    // Ending "a" finishes no command. The id 0x21 comes out with "b", the last arc, and that is
    // also when the command leaves the buffer.
    EXPECT_EQ(finished, i == 0 ? kNoSequenceID : 0x21u);
    EXPECT_EQ(network.State().IsAtNode(), 1);
    EXPECT_EQ(network.State().NodeNumber(), uint32_t(i + 1));
  }
  EXPECT_EQ(network.HasCommand(), 0);
  EXPECT_EQ(network.HasPath(), 0);
  EXPECT_EQ(PostureName(network), "oStanding");
  Step idle = Next(network);
  // With no command left the call returns 0 and still sets the kind, which Step starts at -7.
  EXPECT_EQ(idle.result, 0);
  EXPECT_EQ(idle.kind, Network::kNoStep);
}

TEST(NetworkStepping, PostureAlreadyReachedNeedsNoMotion) {
  Network network = MakeNetwork({{"a", "oNeutral", "oSitting"}});
  ASSERT_EQ(network.AddPostureCommand("oNeutral", MotionCommand::kNormal, 4, 9), 1);
  // Target and current posture are the same, so the step hands out the posture instead of a
  // motion. The command waits in the buffer until that posture is reported as reached.
  Step step = Next(network);
  ASSERT_EQ(step.result, 1);
  EXPECT_EQ(step.kind, Network::kPostureStep);
  EXPECT_STREQ(step.posture.Name(), "oNeutral");
  EXPECT_EQ(step.posture.ID(), 0u);
  EXPECT_EQ(step.block, kZero);
  EXPECT_EQ(network.IsOnArc(), 0);
  EXPECT_EQ(network.CommandCount(), 1);

  SequenceID finished = 0;
  // A registered posture, but not the one the command asks for, so its report must finish nothing.
  NodeData wrong("oSitting");
  EXPECT_EQ(network.ApplyReturnStatus(Network::kPostureReached, ArcData(), wrong, finished), 0);
  // The id is written on failure too: finished was 0 before the call.
  EXPECT_EQ(finished, kNoSequenceID);
  EXPECT_EQ(network.CommandCount(), 1);
  EXPECT_EQ(network.ApplyReturnStatus(Network::kPostureReached, ArcData(), step.posture, finished),
            1);
  EXPECT_EQ(finished, 4u);
  EXPECT_EQ(network.CommandCount(), 0);
  // The first report already removed the command, so repeating it finds nothing to finish.
  EXPECT_EQ(network.ApplyReturnStatus(Network::kPostureReached, ArcData(), step.posture, finished),
            0);
  EXPECT_EQ(network.ApplyReturnStatus(3, ArcData(), step.posture, finished), 0);
}

// The command's block goes out with the motion itself, the last arc of its path, and only when the
// caller's block holds exactly 32 bytes.
TEST(NetworkStepping, MotionCommandBlockTravelsOnTheLastArcOnly) {
  // The bytes run from 1 to 32, so none of them can be mistaken for a zeroed one.
  const Block block = Pattern(1);
  struct Case {
    const char* what;
    const char* start;
    int blockLength;
    std::vector<std::string> motions;
    int blockOnLast;
  };
  const Case cases[] = {
      {"three arcs", "oNeutral", 32, {"a", "b", "m"}, 1},
      {"looping motion where it loops", "oStanding", 32, {"m"}, 1},
      {"caller block of another size", "oNeutral", 16, {"a", "b", "m"}, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // "m" starts and ends at "oStanding". From "oNeutral" the path is a, b, m; from "oStanding" it
    // is "m" alone, so the first arc is also the last.
    Network network = MakeNetwork({{"a", "oNeutral", "oSitting"},
                                   {"b", "oSitting", "oStanding"},
                                   {"m", "oStanding", "oStanding"}});
    ASSERT_EQ(network.SetPostureByName(c.start), 1);
    ASSERT_EQ(network.AddMotionCommand("m", MotionCommand::kNormal, 7, 70, 32, block.data()), 1);
    for (size_t i = 0; i < c.motions.size(); ++i) {
      Step step = Next(network, c.blockLength);
      ASSERT_EQ(step.result, 1);
      EXPECT_EQ(step.motion.Name(), c.motions[i]);
      Block expected = kZero;
      // With a length of 16, bytes 0 to 15 are zeroed and bytes 16 to 31 keep the stale pattern,
      // which shows that the call respects the caller's length.
      if (c.blockLength != 32) {  // only the first blockLength bytes are the caller's block
        expected = Pattern(0xA0);
        std::fill(expected.begin(), expected.begin() + c.blockLength, 0);
      }
      // A caller with 16 bytes gets no part of the block, not even on the last arc; the motion
      // itself is still handed out.
      if (i + 1 == c.motions.size() && c.blockOnLast) expected = block;
      EXPECT_EQ(step.block, expected) << "arc " << i;
      SequenceID finished = 0;
      ASSERT_EQ(EndMotion(network, step.motion.Name(), finished), 1);
      EXPECT_EQ(finished, i + 1 == c.motions.size() ? 7u : kNoSequenceID);
    }
    EXPECT_EQ(PostureName(network), "oStanding");
    EXPECT_EQ(network.HasCommand(), 0);
  }
}

TEST(NetworkStepping, UnreachableTargetPrintsAndKeepsTheCommand) {
  // The motions lead away from "oNeutral" and none leaves "oStanding", so from there neither the
  // start of "m" nor "oNeutral" can be reached.
  Network network = MakeNetwork({{"m", "oNeutral", "oSitting"}, {"up", "oSitting", "oStanding"}});
  ASSERT_EQ(network.SetPostureByName("oStanding"), 1);
  ASSERT_EQ(network.AddMotionCommand("m", MotionCommand::kNormal, 3, 30, 0, nullptr), 1);
  ASSERT_EQ(network.AddPostureCommand("oNeutral", MotionCommand::kNormal, 4, 40), 1);
  EXPECT_EQ(network.CanStart(), 0);
  // The second attempt must fail in the same way, since the first one neither removes the command
  // nor changes the state.
  for (int attempt = 0; attempt < 2; ++attempt) {
    Step step = Next(network);
    EXPECT_EQ(step.result, 0);
    EXPECT_EQ(step.kind, Network::kNoStep);
    EXPECT_EQ(step.printed,
              "Network::StartNewCommand fail to search\n\tsrc  = oStanding\n\tdest = m\n");
    EXPECT_EQ(network.CommandCount(), 2);
    EXPECT_EQ(network.IsOnArc(), 0);
  }
  // The failing command blocks the one behind it until it is popped. The next message then names
  // the posture of command 4.
  network.PopCommand();
  EXPECT_EQ(Next(network).printed,
            "Network::StartNewCommand fail to search\n\tsrc  = oStanding\n\tdest = oNeutral\n");
}

TEST(NetworkStepping, HoldingCommandsAreNeverPlanned) {
  const int32_t kinds[] = {MotionCommand::kDummy, MotionCommand::kEStop};
  for (int32_t kind : kinds) {
    SCOPED_TRACE(kind);
    Network network = MakeNetwork({{"a", "oNeutral", "oSitting"}});
    network.AddCommand(kind, 5);
    EXPECT_EQ(network.CanStart(), 0);
    // NeedsPlan reports 1 here although nothing can be planned, so it must not be taken as a sign
    // that a step can start; CanStart answers that.
    EXPECT_EQ(network.NeedsPlan(), 1);
    Step step = Next(network);
    EXPECT_EQ(step.result, 0);
    // The block is zeroed even though the call fails, unlike a call made while an arc runs.
    EXPECT_EQ(step.block, kZero);
    // Dummies and stops have no target, and the message leaves both names empty.
    EXPECT_EQ(step.printed, "Network::StartNewCommand fail to search\n\tsrc  = \n\tdest = \n");
    EXPECT_EQ(network.CommandCount(), 1);
  }
}

TEST(NetworkStepping, ResultsThatDoNotFitTheRunningArcChangeNothing) {
  Network network = MakeNetwork({{"a", "oNeutral", "oSitting"}, {"b", "oSitting", "oStanding"}});
  SequenceID finished = 0;
  EXPECT_EQ(EndMotion(network, "a", finished), 0);  // not on an arc
  EXPECT_EQ(finished, kNoSequenceID);

  ASSERT_EQ(network.AddPostureCommand("oStanding", MotionCommand::kNormal, 1, 10), 1);
  ASSERT_EQ(Next(network).result, 1);
  ASSERT_EQ(EndMotion(network, "a", finished), 1);
  Step onB = Next(network);
  ASSERT_STREQ(onB.motion.Name(), "b");
  // Snapshot of the network on arc "b" with its path and command, used to prove that refused
  // results change nothing and to restore the state further down.
  const Network before = network;

  Step again = Next(network);  // on an arc: nothing, and the caller's block untouched
  EXPECT_EQ(again.result, 0);
  EXPECT_EQ(again.kind, Network::kNoStep);
  EXPECT_EQ(again.block, Pattern(0xA0));

  // "a" is registered but is not the arc that runs now; "unknown" is not registered at all.
  EXPECT_EQ(EndMotion(network, "a", finished), 0);
  EXPECT_EQ(EndMotion(network, "unknown", finished), 0);
  // The motion is the right one this time, so the status 0 is the reason for the refusal.
  EXPECT_EQ(network.ApplyReturnStatus(0, onB.motion, NodeData(), finished), 0);
  EXPECT_EQ(network, before);

  network.ClearPath();  // a stop took the path away while the arc ran
  EXPECT_EQ(EndMotion(network, "b", finished), 0);
  // Restoring the snapshot tests a missing command apart from a missing path; either one is enough
  // to refuse the end of the arc.
  network = before;
  network.ClearCommands();
  EXPECT_EQ(EndMotion(network, "b", finished), 0);
}

TEST(NetworkStepping, StartPostureCommandStopsBeforeTheMotion) {
  Network network = MakeNetwork({{"a", "oNeutral", "oSitting"}, {"kick", "oSitting", "oStanding"}});
  // The kind passed in is kRepeat, but the stored command is kNormal, as the check on the front
  // command shows.
  ASSERT_EQ(network.AddStartPostureCommand("oSitting", "kick", MotionCommand::kRepeat, 2, 20), 1);
  MotionCommand front;
  ASSERT_EQ(network.FrontCommand(front), 1);
  EXPECT_EQ(front.kind, MotionCommand::kNormal);
  EXPECT_EQ(front.target, MotionCommand::kPosture);
  // The number of "kick" is kept with the command, although its target is the posture.
  EXPECT_EQ(front.arc.id, 1u);
  Step step = Next(network);
  ASSERT_EQ(step.result, 1);
  EXPECT_STREQ(step.motion.Name(), "a");
  SequenceID finished = 0;
  ASSERT_EQ(EndMotion(network, "a", finished), 1);
  // One arc finishes the command: the path ends at "oSitting" and "kick" is not run.
  EXPECT_EQ(finished, 2u);
  EXPECT_EQ(PostureName(network), "oSitting");
}

TEST(NetworkStepping, LoopMotionOfTheCurrentPosture) {
  // clang-format off
  Network network = MakeNetwork({{"oCTracking", "oNeutral", "oNeutral"},
                                 {"go", "oNeutral", "oCTracking"},
                                 {"oCTracking", "oCTracking", "oCTracking"},  // refused: other postures
                                 {"oSitting", "oNeutral", "oSitting"}});
  // clang-format on
  ModelName name = "keep";
  EXPECT_EQ(network.GetLoopMotion(name), 0);  // "oNeutral" has no motion of its name
  ASSERT_EQ(network.SetPostureByName("oCTracking"), 1);
  EXPECT_EQ(network.GetLoopMotion(name), 0);  // the motion of its name loops elsewhere
  ASSERT_EQ(network.SetPostureByName("oSitting"), 1);
  EXPECT_EQ(network.GetLoopMotion(name), 0);  // the motion of its name does not loop
  // The failed calls leave the caller's name alone, unlike GetMotionStartPosture, which empties
  // it.
  EXPECT_STREQ(name, "keep");

  // Here the motion named like the posture starts and ends at that posture, which is what
  // GetLoopMotion needs. "go" comes first so that the posture can be reached from "oNeutral".
  Network tracking =
      MakeNetwork({{"go", "oNeutral", "oCTracking"}, {"oCTracking", "oCTracking", "oCTracking"}});
  ASSERT_EQ(tracking.SetPostureByName("oCTracking"), 1);
  ASSERT_EQ(tracking.GetLoopMotion(name), 1);
  EXPECT_STREQ(name, "oCTracking");

  // Kinex repeats it as a repeat command: one arc, back where it started.
  ASSERT_EQ(tracking.AddMotionCommand(name, MotionCommand::kRepeat, 9, -1, 0, nullptr), 1);
  EXPECT_EQ(tracking.GetLoopMotion(name), 0);  // not while a command waits
  Step step = Next(tracking);
  ASSERT_EQ(step.result, 1);
  EXPECT_STREQ(step.motion.Name(), "oCTracking");
  SequenceID finished = 0;
  ASSERT_EQ(EndMotion(tracking, "oCTracking", finished), 1);
  // One pass finishes the repeat command and removes it. The loop motion is then offered again, so
  // going on takes a new command for the next pass.
  EXPECT_EQ(finished, 9u);
  EXPECT_EQ(PostureName(tracking), "oCTracking");
  EXPECT_EQ(tracking.GetLoopMotion(name), 1);
}

TEST(NetworkRegistration, MotionAgainWithOtherPosturesIsRefusedWithADiagnostic) {
  Network network = MakeNetwork({{"a", "oNeutral", "oSitting"}, {"b", "oSitting", "oStanding"}});
  const Network before = network;
  std::ostringstream os;
  // Both the postures and the path of the first registration must stay. "oLying" is new to the
  // network, and the comparison with the snapshot would show it if the refused call had added it.
  network.RegisterMotion(ArcData("a", "oStanding", "oLying", kEngine), os);
  EXPECT_EQ(os.str(),
            "Network::RegisterMotion error: motion registered again with other postures\n"
            "\tmotion = a\n\tfirst  = oNeutral -> oSitting\n\tagain  = oStanding -> oLying\n");
  EXPECT_EQ(network, before);

  // The same motion again with its own postures adds a parallel arc that is never chosen.
  std::ostringstream quiet;
  network.RegisterMotion(ArcData("a", "oNeutral", "oSitting", {1, 1}), quiet);
  EXPECT_EQ(quiet.str(), "");
  std::ostringstream graph;
  network.PrintGraph(graph);
  // The second arc shares number 0 with the first, because the number belongs to the motion's
  // name.
  EXPECT_EQ(graph.str(), "\t0: 0 -> 1\n\t0: 0 -> 1\n\t1: 1 -> 2\n");
  ArcData data;
  network.GetMotionData(0, data);
  // The data of the first registration wins: the entry {1, 1} of the second one is not stored.
  EXPECT_EQ(data.EngineEntry(), kEngine);
}

TEST(NetworkRegistration, SetPostureNeedsARegisteredPosture) {
  Network network = MakeNetwork({{"a", "oNeutral", "oSitting"}});
  EXPECT_EQ(network.SetPosture(NodeID(1)), 1);
  EXPECT_EQ(PostureName(network), "oSitting");
  // Postures are 0 and 1 here, so 2 is the first number without one.
  EXPECT_EQ(network.SetPosture(NodeID(2)), 0);
  EXPECT_EQ(network.SetPostureByName("oStanding"), 0);
  // Both refused calls must leave the network at "oSitting".
  EXPECT_EQ(network.State(), NetworkState(NodeID(1)));
  EXPECT_EQ(network.SetPostureByName("oNeutral"), 1);
  EXPECT_EQ(network.State(), NetworkState(NodeID(0)));

  // A default network has no state at all. SetStartPosture registers its posture as number 0 and
  // places the network there.
  Network fresh;
  EXPECT_EQ(fresh.State().Kind(), NetworkState::kNone);
  fresh.SetStartPosture(NodeData("oNeutral"));
  EXPECT_EQ(fresh.State(), NetworkState(NodeID(0)));
}

}  // namespace
