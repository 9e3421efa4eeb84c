/*
 * Tests how a Network fills, edits, counts and prints its command buffer, and how it looks up
 * names. The tests start from the small network of Sample, and several reduce the buffer to kind
 * and id pairs with Contents to compare its order in one step. Where a running path matters, Next
 * takes the front command, plans a path and puts the network on its first arc. The print tests
 * compare whole texts, so spaces and line ends count too.
 */
#include <gtest/gtest.h>

#include <sstream>
#include <string>
#include <vector>

#include "objects/kinex/model/network.h"
#include "tests/objects/kinex/model/network_fixture.h"

namespace {

using namespace kinextest;

// Numbers follow the order of registration: "oNeutral" is 0, "oSitting" 1 and "oStanding" 2, while
// the motions "a" and "b" are 0 and 1. The tests below use these numbers directly.
Network Sample() {
  return MakeNetwork({{"a", "oNeutral", "oSitting"}, {"b", "oSitting", "oStanding"}});
}

// The buffer as (kind, id) pairs, front first.
std::vector<std::pair<int32_t, SequenceID>> Contents(const Network& network) {
  std::vector<std::pair<int32_t, SequenceID>> contents;
  // A local buffer keeps the commands alive for as long as the loop walks over them.
  const CommandBuffer buffer = network.GetCommandBuffer();
  for (const MotionCommand& c : buffer.Commands()) contents.emplace_back(c.kind, c.id_);
  return contents;
}

constexpr int32_t kNormal = MotionCommand::kNormal;
constexpr int32_t kDummy = MotionCommand::kDummy;
constexpr int32_t kEStop = MotionCommand::kEStop;
constexpr int32_t kInterpolate = MotionCommand::kInterpolate;
constexpr int32_t kRepeat = MotionCommand::kRepeat;

TEST(NetworkCommands, AddingNeedsRegisteredNames) {
  Network network = Sample();
  EXPECT_EQ(network.AddPostureCommand("oLying", kNormal, 1, 10), 0);
  EXPECT_EQ(network.AddMotionCommand("z", kNormal, 1, 10, 0, nullptr), 0);
  EXPECT_EQ(network.AddStartPostureCommand("oLying", "a", kNormal, 1, 10), 0);
  EXPECT_EQ(network.AddStartPostureCommand("oNeutral", "z", kNormal, 1, 10), 0);
  EXPECT_EQ(network.AddMotionCommand("a", kNormal, 1, 10, 33, nullptr),
            1);  // block refused, not the command
  // Postures are numbered 0 to 2, so 3 is the first number refused and 2 the last one accepted.
  EXPECT_EQ(network.AddFrontPostureCommand(NodeID(3), kInterpolate, 2, -1), 0);
  EXPECT_EQ(network.AddFrontPostureCommand(NodeID(2), kInterpolate, 2, -1), 1);
  // Traced by id: 2 went before 1, then 3 goes to the front, 4 to the back, 5 to the front and 6
  // to the back, which gives 5 3 2 1 4 6. The refused calls above must leave no entry.
  network.AddFrontCommand(kDummy, 3);
  network.AppendCommand(MotionCommand(kEStop, 4));
  network.PushFrontCommand(MotionCommand(kDummy, 5));
  EXPECT_EQ(network.AddPostureCommand("oSitting", kRepeat, 6, 60), 1);
  const std::vector<std::pair<int32_t, SequenceID>> expected = {
      {kDummy, 5}, {kDummy, 3}, {kInterpolate, 2}, {kNormal, 1}, {kEStop, 4}, {kRepeat, 6}};
  EXPECT_EQ(Contents(network), expected);
  MotionCommand front;
  ASSERT_EQ(network.FrontCommand(front), 1);
  EXPECT_EQ(front, MotionCommand(kDummy, 5));
}

TEST(NetworkCommands, RemovingKeepsTheOrderOfTheRest) {
  Network network = Sample();
  network.AddPostureCommand("oSitting", kNormal, 3, 30);
  network.AddCommand(kDummy, 5);
  network.AddCommand(kDummy, 6);
  network.AddCommand(kDummy, 5);
  // Removes both dummies with id 5, although 6 stands between them, and leaves 6 in place.
  network.RemoveDummies(5);
  EXPECT_EQ(Contents(network),
            (std::vector<std::pair<int32_t, SequenceID>>{{kNormal, 3}, {kDummy, 6}}));

  network.AddCommand(kEStop, 6);
  network.AddCommand(kEStop, 7);
  // Kind and id must both match: the dummy with id 6 and the stop with id 7 stay.
  network.RemoveCommands(kEStop, 6);
  EXPECT_EQ(Contents(network),
            (std::vector<std::pair<int32_t, SequenceID>>{{kNormal, 3}, {kDummy, 6}, {kEStop, 7}}));

  EXPECT_EQ(network.PopDummy(6), 0);  // the front is not a dummy
  EXPECT_EQ(network.MarkStopAfter(), 1);
  // Drops the normal command 3, which brings dummy 6 to the front for the next two checks.
  EXPECT_EQ(network.DropCommand(), 1);
  // A dummy is in front now, but its id is 6, so asking for 5 removes nothing.
  EXPECT_EQ(network.PopDummy(5), 0);
  EXPECT_EQ(network.PopDummy(6), 1);
  network.KeepFrontCommand();
  EXPECT_EQ(Contents(network), (std::vector<std::pair<int32_t, SequenceID>>{{kEStop, 7}}));
  EXPECT_EQ(network.PopCommand(), 1);
  EXPECT_EQ(network.PopCommand(), 0);
  EXPECT_EQ(network.MarkStopAfter(), 0);
  // With nothing to keep, the call leaves the count at 0.
  network.KeepFrontCommand();
  EXPECT_EQ(network.CommandCount(), 0);
}

TEST(NetworkCommands, ClearEmptiesBufferAndPath) {
  Network network = Sample();
  network.AddPostureCommand("oStanding", kNormal, 1, 10);
  // Puts the network on arc "a" with a path of two arcs, so there is a command, a path and a
  // running arc to clear.
  ASSERT_EQ(Next(network).result, 1);
  EXPECT_EQ(network.IsRunningPath(), 1);
  // A copy lets ClearCommands and Clear both start from the same running state.
  Network pathOnly = network;
  pathOnly.ClearCommands();
  EXPECT_EQ(pathOnly.HasPath(), 1);
  // The path is still there, but without a command it does not count as running.
  EXPECT_EQ(pathOnly.IsRunningPath(), 0);
  network.Clear();
  EXPECT_EQ(network.HasCommand(), 0);
  EXPECT_EQ(network.HasPath(), 0);
  EXPECT_EQ(network.IsOnArc(), 1);  // the running arc is the caller's to finish
  NodeID node(9);
  // On an arc there is no current posture; the call fails and leaves the caller's node at 9.
  EXPECT_EQ(network.GetCurrentPosture(node), 0);
  EXPECT_EQ(node, NodeID(9));
}

TEST(NetworkCommands, CountingAndCollecting) {
  Network network = Sample();
  network.AddPostureCommand("oSitting", kNormal, 7, 70);
  network.AddCommand(kDummy, 7);
  network.AddCommand(kEStop, 8);
  network.AddPostureCommand("oStanding", kInterpolate, 9, -1);
  network.AddMotionCommand("a", kRepeat, 10, -1, 0, nullptr);
  network.AddCommand(kEStop, 11);
  network.AddCommand(kDummy, 12);

  EXPECT_EQ(network.CommandCount(), 7);
  EXPECT_EQ(network.CountKind(kEStop), 2);
  // kNoSequenceID acts as a wildcard here and counts both stops, 8 and 11, whereas a real id
  // narrows the count to one.
  EXPECT_EQ(network.CountCommands(kEStop, kNoSequenceID), 2);
  EXPECT_EQ(network.CountCommands(kEStop, 11), 1);
  EXPECT_EQ(network.CountCommands(kDummy, 8), 0);
  EXPECT_EQ(network.HasDummy(12), 1);
  EXPECT_EQ(network.HasDummy(8), 0);
  EXPECT_EQ(network.HasEStop(), 1);
  // Normal, interpolate and repeat commands count as normal here; dummies and stops do not. Id 7
  // is shared with a dummy, yet the posture command with that id is still found.
  const std::pair<SequenceID, int> normal[] = {{7, 1}, {9, 1}, {10, 1}, {8, 0}, {12, 0}, {13, 0}};
  for (const auto& [id, expected] : normal) EXPECT_EQ(network.HasNormalCommand(id), expected) << id;
  EXPECT_EQ(network.FindPostureCommand(7), 1);
  EXPECT_EQ(network.FindPostureCommand(9), 2);
  EXPECT_EQ(network.FindPostureCommand(10), 0);

  // Zeros show which slots a call left unwritten, since no command uses id 0.
  SequenceID ids[4] = {0, 0, 0, 0};
  EXPECT_EQ(network.CollectIDs(kEStop, 4, ids), 2);
  EXPECT_EQ(ids[0], 8u);
  EXPECT_EQ(ids[1], 11u);
  EXPECT_EQ(ids[2], 0u);
  EXPECT_EQ(network.CollectNormalIDs(2, ids), 2);
  EXPECT_EQ(ids[0], 7u);
  EXPECT_EQ(ids[1], 9u);
  EXPECT_EQ(ids[2], 0u);  // the maximum is kept
  // Collecting starts again at slot 0 and now has room for the third id.
  EXPECT_EQ(network.CollectNormalIDs(4, ids), 3);
  EXPECT_EQ(ids[2], 10u);
}

TEST(NetworkCommands, NameAndDataLookups) {
  const Network network = Sample();
  EXPECT_EQ(network.IsPosture("oSitting"), 1);
  EXPECT_EQ(network.IsPosture("a"), 0);
  EXPECT_EQ(network.IsMotion("a"), 1);
  ModelName name = "keep";
  EXPECT_EQ(network.GetMotionStartPosture("b", name), 1);
  EXPECT_STREQ(name, "oSitting");
  // A failed lookup empties the name, so the "oSitting" of the call before must not survive.
  EXPECT_EQ(network.GetMotionStartPosture("z", name), 0);
  EXPECT_STREQ(name, "");
  // "oSitting" is named by both motions but is registered once.
  EXPECT_EQ(network.PostureCount(), 3);
  EXPECT_EQ(network.MotionCount(), 2);
  uint32_t id = 0;
  EXPECT_EQ(network.GetMotionID("b", id), 1);
  EXPECT_EQ(id, 1u);
  EXPECT_EQ(network.GetPostureID("oStanding", id), 1);
  EXPECT_EQ(id, 2u);
  NodeID node;
  EXPECT_EQ(network.GetCurrentPosture(node), 1);
  EXPECT_EQ(node, NodeID(0));
}

TEST(NetworkDiagnostics, PrintCommand) {
  Network network = Sample();
  MotionCommand stopped(NodeID(2), kNormal, 0x2A, 3);
  stopped.SetStopAfter();
  // Known numbers print as names with "(node)" or "(arc)" behind them. An unknown number prints an
  // error line in place of the name, and the rest of the command still follows, which is why the
  // unknown motion ends in two line ends.
  struct Case {
    const char* what;
    MotionCommand command;
    const char* expected;
  };
  // clang-format off
  const Case cases[] = {
      {"dummy", MotionCommand(kDummy, 5), "   \t0x5 dummy \n"},
      {"estop", MotionCommand(kEStop, 0xFFFFFFFF), "   \t0xffffffff estop \n"},
      {"stopped posture command", stopped, "   \t0x2a oStanding(node) -> stop \n"},
      {"interpolate", MotionCommand(NodeID(1), kInterpolate, 0), "   \t0x0 oSitting(node) interpolate \n"},
      {"repeat", MotionCommand(Arc(1, NodeID(1), NodeID(2)), kRepeat, 0xB, -1, 0, nullptr),
       "   \t0xb b(arc) \n"},
      {"unknown posture", MotionCommand(NodeID(4000000000u), kInterpolate, 1),
       "   \t0x1 Network::PrintCommand error: no node name(id = 4000000000)\ninterpolate \n"},
      {"unknown motion", MotionCommand(Arc(6, NodeID(0), NodeID(1)), kNormal, 1, -1, 0, nullptr),
       "   \t0x1 Network::PrintCommand error: no arc name(id = 6)\n\n"},
  };
  // clang-format on
  for (const Case& c : cases) {
    std::ostringstream os;
    network.PrintCommand(c.command, os);
    EXPECT_EQ(os.str(), c.expected) << c.what;
  }
}

TEST(NetworkDiagnostics, PrintStateAndWholeNetwork) {
  Network network = Sample();
  network.AddPostureCommand("oStanding", kNormal, 1, 10);
  network.AddCommand(kDummy, 2);
  std::ostringstream atNode;
  network.PrintState(atNode);
  EXPECT_EQ(atNode.str(), "\toNeutral(node)\n");
  ASSERT_EQ(Next(network).result, 1);
  std::ostringstream onArc;
  network.PrintState(onArc);
  // PrintState gives the name of the running arc, PrintStateLine its number.
  network.PrintStateLine(onArc);
  EXPECT_EQ(onArc.str(), "\ta(arc)\n\tarc(0)\n");

  std::ostringstream all;
  // The command and both arcs are still listed while "a" runs, because they are not removed when a
  // motion starts.
  network.Print(all);
  EXPECT_EQ(all.str(),
            "\tgraph_ =\n\t0: 0 -> 1\n\t1: 1 -> 2\n"
            "\tarcPath_ =\n\t0: 0 -> 1\n\t1: 1 -> 2\n"
            "\tcommandBuffer_ =\n   \t0x1 oStanding(node) \n   \t0x2 dummy \n"
            "\tstate_ =\n\ta(arc)\n"
            "\tdataBase_ =\n\toNeutral \n\toSitting \n\toStanding \n"
            "\ta oNeutral oSitting \n\tb oSitting oStanding \n");

  std::ostringstream unknown, none;
  // Writing the state directly gets past the check in SetPosture, which is how a number without a
  // posture can be set up here.
  network.State().SetNode(NodeID(7));
  network.PrintState(unknown);
  EXPECT_EQ(unknown.str(), "\tNetwork::PrintCommand error: no node name(id = 7)\n");
  // A default network has neither a posture nor an arc, so nothing is printed.
  Network().PrintState(none);
  EXPECT_EQ(none.str(), "");
}

}  // namespace
