// The VELOR functions against the simulated robot's and the designed robot's request handling:
// every request crosses the fake kernel as bytes and the reply comes back the same way.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <string>
#include <vector>

#include "host/robot/vr_requests.h"
#include "host/sysobj/designedrobot/designed_robot_requests.h"
#include "services/velor/velor_api.h"
#include "tests/support/fake_kernel.h"

namespace {

// Runs VELOR client calls end to end for two robot designs, with the fake kernel in the middle. A
// request leaves the client as bytes and the fixture picks the answering side by target object:
// the simulated robot, which keeps joint state between calls, or the designed robot, which gets
// the design name with the request. The bytes they return are copied into the caller's reply. The
// test then compares what the client functions return with the simulated robot's own state.
constexpr OID kRobot = 70;
constexpr OID kDesigned = 71;

class VrRoundTripTest : public ::testing::TestWithParam<std::string> {
 protected:
  VrRoundTripTest() : sim(*host::robot::ModelByDesign(GetParam()), nullptr) {
    kernel.names["OVirtualRobot"] = {kRobot, 0};
    kernel.names["ODesignedRobot"] = {kDesigned, 0};
    kernel.onCall = [this](OServiceEntry target, const std::vector<uint8_t>& req, void* reply,
                           size_t replySize) {
      std::vector<uint8_t> answer =
          target.oid == kRobot
              ? host::robot::AnswerRequest(sim, target.selector, req.data(), req.size())
              : host::sysobj::designedrobot::Answer(target.selector, req.data(), req.size(),
                                                    GetParam());
      // An empty answer becomes a failed kernel call with status 1, and the reply buffer stays
      // untouched.
      if (answer.empty()) return OStatus{1};
      // The copy stops at the shorter of answer and buffer, so an oversized answer cannot overrun
      // the caller's reply.
      std::memcpy(reply, answer.data(), std::min(answer.size(), replySize));
      return OStatus{0};
    };
  }
  qbxtest::FakeKernel kernel;
  host::robot::SimulatedRobot sim;
};

TEST_P(VrRoundTripTest, DesignJointsAndGains) {
  char design[32];
  ASSERT_EQ(VELOR::GetRobotDesign(design), 0);
  EXPECT_EQ(std::string(design), GetParam());

  int32_t id = 0;
  ASSERT_EQ(VELOR::OpenPrimitiveByLocator("PRM:/r2/c1-Joint2:j1", &id), 0);
  // The same locator opens a different id on each design, so the later calls use the id returned
  // here.
  EXPECT_EQ(id, std::string(GetParam()) == "QBX-110" ? 0x1008 : 0x1007);
  // Starts at 0 so that the -1 below proves the failed open wrote to it.
  int32_t unknown = 0;
  EXPECT_EQ(VELOR::OpenPrimitiveByLocator("PRM:/r2/c1-Joint2:j9", &unknown), 16);
  EXPECT_EQ(unknown, -1);
  int32_t tail = 0;
  EXPECT_EQ(VELOR::OpenPrimitiveByLocator("PRM:/r6/c1-Joint2:j1", &tail),
            std::string(GetParam()) == "QBX-110" ? 0 : 16);

  // Six different values, so two gains swapped on the way in or out would show in the comparison
  // below.
  ASSERT_EQ(VELOR::SetJointGain(id, 16, 4, 8, 14, 2, 15), 0);
  ASSERT_EQ(VELOR::EnableJointGain(id), 0);
  uint16_t v[6];
  ASSERT_EQ(VELOR::GetJointGain(id, &v[0], &v[1], &v[2], &v[3], &v[4], &v[5]), 0);
  EXPECT_EQ(std::vector<uint16_t>(v, v + 6), (std::vector<uint16_t>{16, 4, 8, 14, 2, 15}));
  EXPECT_TRUE(sim.Joint(id)->gains.enabled);
  EXPECT_EQ(VELOR::DisableJointGain(id), 0);
  EXPECT_FALSE(sim.Joint(id)->gains.enabled);
  EXPECT_EQ(VELOR::EnableJointGain(0x1FFF), 4);

  uint32_t key = 0, upper = 0, lower = 0;
  ASSERT_EQ(VELOR::NewSyncKey(&key), 0);
  EXPECT_EQ(VELOR::DivideSyncKey(key, &upper, &lower), 0);
  EXPECT_EQ(upper, 0x0001FF00u);
  EXPECT_EQ(lower, 0x000100FFu);
}

INSTANTIATE_TEST_SUITE_P(Models, VrRoundTripTest, ::testing::Values("QBX-110", "QBX-120"));

}  // namespace
