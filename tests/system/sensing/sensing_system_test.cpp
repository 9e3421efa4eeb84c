// Rangix and Gravix on the real kernel, fed by the simulated robot, with the sensing test client.
// The client prints every Rangix notification ("psd <records> <newest frame:value> <oldest> rule
// ..."), every Gravix event and every change of Gravix's per-frame code
// (host/testobjects/sensing_client). Frame numbers count 8 ms ticks; a sensor frame carries four.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "tests/system/sensing/sensing_boot.h"

namespace {

using sensingtest::Boot;
using sensingtest::Lines;
using sensingtest::Starting;

// The client's lines about Gravix and the relay, without Rangix's.
Lines GravixLines(const qbxtest::BootRun& run) {
  Lines out;
  for (const std::string& line : run.Console("SensingClient")) {
    if (line.rfind("psd", 0) != 0) out.push_back(line);
  }
  return out;
}

TEST(SensingSystem, DistanceResultsFollowTheRuleOfTheObserver) {
  // 500 mm ahead, 300 mm from 640 ms; a rule "below 400" from 300 ms, erased at 900 ms.
  auto run = Boot({"distance.scn", 1000, "psd:300:1:1:400:0:0 psd:900:2:0:0:0:0"});
  ASSERT_EQ(run.exitStatus, 0) << run.output;
  // clang-format off
  EXPECT_EQ(Starting(run, "SensingClient", "psd"),
            (Lines{"psd 1 16:488 rule 0 -1 -1 -1",  // the eighth frame, carrying the fifth's number
                   "psd 2 20:488 16:488 rule 0 -1 -1 -1",
                   // nothing while 488 is not below 400
                   "psd 10 80:339 44:488 rule 1 400 0 0",
                   "psd 10 84:290 48:488 rule 1 400 0 0",
                   "psd 10 88:291 52:488 rule 1 400 0 0",
                   "psd 10 92:293 56:488 rule 1 400 0 0",
                   "psd 10 96:293 60:488 rule 1 400 0 0",
                   "psd 10 100:293 64:488 rule 0 -1 -1 -1",
                   "psd 10 104:293 68:490 rule 0 -1 -1 -1",
                   "psd 10 108:293 72:491 rule 0 -1 -1 -1"}));
  // clang-format on
  EXPECT_EQ(run.Console("Rangix"), Lines{});
}

TEST(SensingSystem, OnAQbx120TheDistanceComesFromItsOwnItem) {
  auto run = Boot({"distance.scn", 300, "", "QBX-120"});
  ASSERT_EQ(run.exitStatus, 0) << run.output;
  EXPECT_EQ(Starting(run, "SensingClient", "psd"),
            (Lines{"psd 1 16:488 rule 0 -1 -1 -1", "psd 2 20:488 16:488 rule 0 -1 -1 -1"}));
}

TEST(SensingSystem, AttitudeFallAndRecovery) {
  // On its side at 1600 ms, back at 2400 ms; lifted at 3840 ms and jolted at 4800 ms and 5088 ms
  // (frames 600 and 636); set down at 6400 ms.
  auto run = Boot({"fall.scn", 8000, ""});
  ASSERT_EQ(run.exitStatus, 0) << run.output;
  // clang-format off
  EXPECT_EQ(GravixLines(run),
            (Lines{"state 124 0x1 0.00 0.00 -1.00 after 1",  // the 32nd frame: first record
                   "event 260 0x4 0.00 0.41 -0.59",
                   "state 260 0x4 0.00 0.41 -0.59 after 35",
                   "event 384 0x10 0.00 0.22 -0.78",  // upright again after an attitude
                   "state 384 0x10 0.00 0.22 -0.78 after 66",
                   "event 636 0x20 0.00 -0.01 -1.06",
                   "state 636 0x20 0.00 -0.01 -1.06 after 129",
                   "state 640 0x10 0.00 -0.00 -1.05 after 130",
                   "event 892 0x40 0.00 0.00 -1.00",  // still on its paws: recovered
                   "state 892 0x40 0.00 0.00 -1.00 after 193",
                   "state 896 0x10 0.00 0.00 -1.00 after 194"}));
  // clang-format on
  EXPECT_EQ(run.Console("Gravix"), Lines{});
}

TEST(SensingSystem, RelayedRequestsAreAnnouncedAndRequest8WhileFallenRecovers) {
  auto run = Boot({"fall.scn", 7000, "gain:1000:3 gain:5500:8"});
  ASSERT_EQ(run.exitStatus, 0) << run.output;
  // clang-format off
  EXPECT_EQ(GravixLines(run),
            (Lines{"relayed 3",
                   "state 124 0x1 0.00 0.00 -1.00 after 1",
                   "event 124 0x40000 0.00 0.00 0.00",  // announced with the first processed frame
                   "event 260 0x4 0.00 0.41 -0.59",
                   "state 260 0x4 0.00 0.41 -0.59 after 35",
                   "event 384 0x10 0.00 0.22 -0.78",
                   "state 384 0x10 0.00 0.22 -0.78 after 66",
                   "event 636 0x20 0.00 -0.01 -1.06",
                   "state 636 0x20 0.00 -0.01 -1.06 after 129",
                   "state 640 0x10 0.00 -0.00 -1.05 after 130",
                   "relayed 8",
                   "event 688 0x20000 0.00 0.00 0.00",
                   // the first state update after the fall's pause of 31 frames
                   "event 760 0x40 0.00 0.00 -1.00",
                   "state 760 0x40 0.00 0.00 -1.00 after 160",
                   "state 764 0x10 0.00 0.00 -1.00 after 161"}));
  // clang-format on
}

TEST(SensingSystem, APushedHeadIsATouch) {
  // The joint client holds the head at 80000 microradians with its gains on; the push from 1600 ms
  // (frame 200) gives drive -625, whose mean passes -480 on the 37th frame.
  auto run = Boot({"push.scn", 4000, "", "QBX-110", true});
  ASSERT_EQ(run.exitStatus, 0) << run.output;
  EXPECT_EQ(GravixLines(run),
            (Lines{"state 124 0x1 0.00 0.00 -1.00 after 1", "event 344 0x10000 0.00 0.00 0.00"}));
}

}  // namespace
