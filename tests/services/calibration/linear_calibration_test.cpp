// The calibration functions: each record crosses to the virtual robot as a Control request, byte
// for byte.
#include "services/calibration/linear_calibration.h"

#include <gtest/gtest.h>

#include <cstring>
#include <functional>
#include <vector>

#include "services/vr/vr_records.h"
#include "tests/support/fake_kernel.h"

namespace {

using Bytes = std::vector<uint8_t>;
// The fixture registers this id under the robot's name, and the calls must then be addressed to
// it.
constexpr OID kRobot = 70;

// A zeroed record of `size` bytes with fields written at their offsets.
struct Record {
  // Bytes that no Put touches stay zero, so the comparison also requires zeros in the gaps between
  // fields.
  explicit Record(size_t size) : bytes(size, 0) {}
  Record& Put32(size_t offset, int32_t v) { return Put(offset, &v, 4); }
  Record& Put16(size_t offset, uint16_t v) { return Put(offset, &v, 2); }
  Record& PutDouble(size_t offset, double v) { return Put(offset, &v, 8); }
  // Copies the value in the host's byte order and returns the record for chaining. There is no
  // bounds check: offset + n must not exceed the size given to the constructor.
  Record& Put(size_t offset, const void* v, size_t n) {
    std::memcpy(bytes.data() + offset, v, n);
    return *this;
  }
  Bytes bytes;
};

// The call is stored as a function so that it runs only after the loop has set up the kernel's
// answer.
struct Case {
  const char* name;
  std::function<OStatus()> calibrate;
  int32_t command;
  Bytes record;
};

class LinearCalibrationTest : public ::testing::Test {
 protected:
  LinearCalibrationTest() { kernel.names["OVirtualRobot"] = {kRobot, 0}; }
  qbxtest::FakeKernel kernel;
};

TEST_F(LinearCalibrationTest, RecordsGoToTheVirtualRobotAsControls) {
  const VELOR::LinearPoint further[4] = {{-300, 10}, {200, 900}, {-100, 300}, {400, 1023}};
  // Each point takes 16 bytes, a 32-bit value followed 4 bytes later by a 16-bit one. In the
  // longest record the points start at 12, 28, 44, 60 and 76 and the limits at 92 and 96. That
  // ends at 100, and the double's 8-byte alignment rounds it up to 104; the two-point record has
  // no double and stays at 44.
  const Case cases[] = {
      {"one point and a slope",
       [] { return VELOR::CalibrateLinear1(0x1008, -5, 700, 0.5, -100, 100); }, 512,
       Record(40)
           .PutDouble(0, 0.5)
           .Put32(8, 0x1008)
           .Put32(12, -5)
           .Put16(16, 700)
           .Put32(28, -100)
           .Put32(32, 100)
           .bytes},
      {"two points", [] { return VELOR::CalibrateLinear2(0x1005, 10, 20, -30, 1023, -40, 50); },
       513,
       Record(44)
           .Put32(0, 0x1005)
           .Put32(4, 10)
           .Put16(8, 20)
           .Put32(20, -30)
           .Put16(24, 1023)
           .Put32(36, -40)
           .Put32(40, 50)
           .bytes},
      {"one point, a slope and four more, in argument order",
       [&] { return VELOR::CalibrateLinear1_p4(0x101c, 0, 512, -1.25, further, -500, 500); }, 514,
       Record(104)
           .PutDouble(0, -1.25)
           .Put32(8, 0x101c)
           .Put32(12, 0)
           .Put16(16, 512)
           .Put32(28, -300)
           .Put16(32, 10)
           .Put32(44, 200)
           .Put16(48, 900)
           .Put32(60, -100)
           .Put16(64, 300)
           .Put32(76, 400)
           .Put16(80, 1023)
           .Put32(92, -500)
           .Put32(96, 500)
           .bytes},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // One kernel serves all cases, so old calls must go before exactly one is expected.
    kernel.calls.clear();
    kernel.onCall = [](OServiceEntry, const Bytes&, void* reply, size_t) {
      // The control's result travels in the reply, separately from the status of the call itself.
      static_cast<OVRControlMessage*>(reply)->status = 0;
      return OStatus{0};
    };
    EXPECT_EQ(c.calibrate(), 0);
    ASSERT_EQ(kernel.calls.size(), 1u);
    EXPECT_EQ(kernel.calls[0].target, (OServiceEntry{kRobot, vr::kSelectorControl}));
    ASSERT_EQ(kernel.calls[0].bytes.size(), sizeof(OVRControlMessage));
    OVRControlMessage sent;
    // Copied out because a byte vector's storage is not a message object to read through a cast
    // pointer.
    std::memcpy(&sent, kernel.calls[0].bytes.data(), sizeof sent);
    EXPECT_EQ(sent.command, c.command);
    EXPECT_EQ(sent.size, static_cast<int32_t>(c.record.size()));
    // Only the first size bytes of the data field belong to the record, so the rest is not
    // compared.
    EXPECT_EQ(Bytes(sent.data, sent.data + c.record.size()), c.record);
  }
}

TEST_F(LinearCalibrationTest, ResultIsTheControlsStatus) {
  const VELOR::LinearPoint further[4] = {};
  kernel.onCall = [](OServiceEntry, const Bytes&, void* reply, size_t) {
    static_cast<OVRControlMessage*>(reply)->status = 4;  // the virtual robot's own refusal
    return OStatus{0};
  };
  EXPECT_EQ(VELOR::CalibrateLinear1(1, 0, 0, 1.0, 0, 1), 4);
  EXPECT_EQ(VELOR::CalibrateLinear1_p4(1, 0, 0, 1.0, further, 0, 1), 4);
  // With no handler the call itself fails with 9, which the caller sees as 2, whereas the robot's
  // own 4 came through unchanged.
  kernel.onCall = nullptr;
  kernel.callStatus = 9;
  EXPECT_EQ(VELOR::CalibrateLinear2(1, 0, 0, 1, 1, 0, 1), 2);
}

}  // namespace
