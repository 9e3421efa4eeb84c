// Calibrations reach the simulated robot through the VELOR calibration functions and the virtual
// robot's request handling; each accepted one leaves a trace line.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <sstream>
#include <string>
#include <vector>

#include "host/robot/simulated_robot.h"
#include "host/robot/vr_requests.h"
#include "services/calibration/linear_calibration.h"
#include "services/velor/control_numbers.h"
#include "tests/support/fake_kernel.h"

namespace {

// Joins a fake kernel to a simulated robot so that a VELOR call runs end to end: the kernel's hook
// passes the request to AnswerRequest, and the tests check the returned status and the trace text.
// Short records go straight to the robot's Control instead.
constexpr OID kRobot = 70;

class CalibrationTest : public ::testing::Test {
 protected:
  CalibrationTest() : sim(*host::robot::ModelByDesign("QBX-110"), &trace) {
    kernel.names["OVirtualRobot"] = {kRobot, 0};
    kernel.onCall = [this](OServiceEntry target, const std::vector<uint8_t>& req, void* reply,
                           size_t replySize) {
      std::vector<uint8_t> answer =
          host::robot::AnswerRequest(sim, target.selector, req.data(), req.size());
      // An empty answer becomes a failed call, and the reply buffer is left untouched.
      if (answer.empty()) return OStatus{1};
      std::memcpy(reply, answer.data(), std::min(answer.size(), replySize));
      return OStatus{0};
    };
  }
  // Declared before sim, which takes its address: members are destroyed in reverse order, so the
  // stream outlives the robot.
  std::ostringstream trace;
  qbxtest::FakeKernel kernel;
  host::robot::SimulatedRobot sim;
};

TEST_F(CalibrationTest, JointsAndSensorsTakeCalibrations) {
  const VELOR::LinearPoint further[4] = {{1, 2}, {3, 4}, {5, 6}, {7, 8}};
  EXPECT_EQ(VELOR::CalibrateLinear1(0x1008, -5, 700, 0.5, -100, 100), 0);  // a leg joint
  EXPECT_EQ(VELOR::CalibrateLinear2(0x1005, 10, 20, 30, 40, -40, 50), 0);  // the distance sensor
  EXPECT_EQ(VELOR::CalibrateLinear1_p4(0x101c, 0, 512, 2.0, further, -9, 9), 0);  // acceleration
  EXPECT_EQ(VELOR::CalibrateLinear2(0x100b, 0, 0, 1, 1, 0, 1), 0);                // a paw switch
  // After the number for the kind of call, a row holds the first two values and the last two: 10,
  // 20, 30, 40, -40, 50 gives 10,20,-40,50. The gain and the further points do not show here.
  EXPECT_EQ(trace.str(),
            "tick,kind,subject,a,b,c,d,e,f\n"
            "0,calibrate,PRM:/r2/c1-Joint2:j1,512,-5,700,-100,100\n"
            "0,calibrate,PRM:/r1/c1/c2/c3/d1-Distance:d1,513,10,20,-40,50\n"
            "0,calibrate,PRM:/b1-Accel:x,514,0,512,-9,9\n"
            "0,calibrate,PRM:/r2/c1/c2/c3/c4-PawSwitch:s1,513,0,0,0,1\n");
}

TEST_F(CalibrationTest, OtherPrimitivesAndShortRecordsAreRefused) {
  EXPECT_EQ(VELOR::CalibrateLinear1(0x2001, 0, 0, 1.0, 0, 1), 4);   // the camera
  EXPECT_EQ(VELOR::CalibrateLinear1(0x1004, 0, 0, 1.0, 0, 1), 4);   // an unassigned item
  EXPECT_EQ(VELOR::CalibrateLinear2(0x3000, 0, 0, 1, 1, 0, 1), 4);  // no such primitive
  uint8_t record[104] = {};
  const int32_t joint = 0x1008;
  // Bytes 8 to 11 hold the primitive's id. A joint that takes calibrations leaves the length as
  // the reason for refusal: 103 bytes fail, 104 pass.
  std::memcpy(record + 8, &joint, 4);
  for (int32_t command : {velor::kCalibrateLinear1, velor::kCalibrateLinear1P4}) {
    SCOPED_TRACE(command);
    EXPECT_EQ(
        sim.Control(command, record, command == velor::kCalibrateLinear1 ? 39 : 103, nullptr, 0),
        4);
  }
  EXPECT_EQ(sim.Control(velor::kCalibrateLinear1P4, record, 104, nullptr, 0), 0);
  std::string lines = trace.str();
  // A refused call leaves no row, so the five refusals above add nothing.
  EXPECT_EQ(std::count(lines.begin(), lines.end(), '\n'), 2);  // the header and the last one
}

}  // namespace
