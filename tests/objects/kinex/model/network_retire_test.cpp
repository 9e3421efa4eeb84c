// Retiring the motions of an engine that left: paths avoid them (a parallel motion of another
// engine takes over), a command that targets one cannot be planned, a looping one is no longer
// repeated, and a path planned over one is reported.
#include <gtest/gtest.h>

#include "tests/objects/kinex/model/network_fixture.h"

namespace {

using namespace kinextest;

constexpr OServiceEntry kOtherEngine{41, 7};

Network TwoEngines() {
  Network network = MakeNetwork({{"sit", "oNeutral", "oSitting"},
                                 {"stand", "oSitting", "oStanding"},
                                 {"oCTracking", "oNeutral", "oNeutral"}});
  std::ostringstream ignored;
  network.RegisterMotion(ArcData("sit2", "oNeutral", "oSitting", kOtherEngine), ignored);
  network.RegisterMotion(ArcData("wave", "oNeutral", "oWaving", kOtherEngine), ignored);
  return network;
}

TEST(NetworkRetire, PathsAvoidTheRetiredEnginesMotions) {
  Network network = TwoEngines();
  ArcPath path;
  NodeID sitting, standing;
  ASSERT_EQ(network.FindPosture("oSitting", sitting), 1);
  ASSERT_EQ(network.FindPosture("oStanding", standing), 1);
  ASSERT_EQ(network.SearchPath(network.State().Node(), sitting, path), 1);
  ASSERT_EQ(path.Size(), 1);
  EXPECT_EQ(path.Arcs().front().ID(), 0u);  // "sit", registered first

  EXPECT_EQ(network.RetireEngine(kEngine), 3);
  EXPECT_EQ(network.RetireEngine(kEngine), 0);  // already retired
  EXPECT_EQ(network.IsRetired(0), 1);
  EXPECT_EQ(network.IsRetired(3), 0);
  ASSERT_EQ(network.SearchPath(network.State().Node(), sitting, path), 1);
  ASSERT_EQ(path.Size(), 1);
  EXPECT_EQ(path.Arcs().front().ID(), 3u);  // "sit2" of the engine that stayed
  EXPECT_EQ(network.SearchPath(network.State().Node(), standing, path), 0);
  // The names stay known, so old commands and results still print.
  EXPECT_EQ(network.IsMotion("stand"), 1);
  EXPECT_EQ(network.RetireEngine({99, 1}), 0);
}

TEST(NetworkRetire, CommandsAndLoopsOfRetiredMotionsAreNotPlanned) {
  Network network = TwoEngines();
  ModelName loop = "";
  EXPECT_EQ(network.GetLoopMotion(loop), 0);  // "oNeutral" has no motion of its name
  ASSERT_EQ(network.AddMotionCommand("sit", MotionCommand::kNormal, 1, 5, 0, nullptr), 1);
  network.RetireEngine(kEngine);
  EXPECT_EQ(network.CanStart(), 0);
  Step step = Next(network);
  EXPECT_EQ(step.result, 0);
  EXPECT_EQ(step.printed,
            "Network::StartNewCommand fail to search\n\tsrc  = oNeutral\n\tdest = sit\n");

  // Another engine's motion still runs.
  network.PopCommand();
  ASSERT_EQ(network.AddMotionCommand("wave", MotionCommand::kNormal, 2, 6, 0, nullptr), 1);
  EXPECT_EQ(Next(network).result, 1);
  EXPECT_EQ(network.PathUsesRetired(), 0);

  Network tracking =
      MakeNetwork({{"go", "oNeutral", "oCTracking"}, {"oCTracking", "oCTracking", "oCTracking"}});
  ASSERT_EQ(tracking.SetPostureByName("oCTracking"), 1);
  ASSERT_EQ(tracking.GetLoopMotion(loop), 1);
  tracking.RetireEngine(kEngine);
  EXPECT_EQ(tracking.GetLoopMotion(loop), 0);
}

TEST(NetworkRetire, APathOverARetiredMotionIsReported) {
  Network network = TwoEngines();
  ASSERT_EQ(network.AddPostureCommand("oStanding", MotionCommand::kNormal, 1, 5), 1);
  ASSERT_EQ(Next(network).result, 1);  // on "sit", then "stand"
  EXPECT_EQ(network.PathUsesRetired(), 0);
  network.RetireEngine(kOtherEngine);
  EXPECT_EQ(network.PathUsesRetired(), 0);
  network.RetireEngine(kEngine);
  EXPECT_EQ(network.PathUsesRetired(), 1);
}

}  // namespace
