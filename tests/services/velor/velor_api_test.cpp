/*
 * Checks the VELOR service calls: splitting sync keys, joint gain records, fatal reports and the
 * lookup of design data. Apart from the key split, each call goes through a fake kernel, where a
 * test registers the service names it wants found and scripts the replies with onCall. The
 * recorded calls then show which service was addressed, in what order and with which bytes.
 * Failures are checked for their outputs as well as their status, since callers get a defined
 * value either way.
 */
#include "services/velor/velor_api.h"

#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "tests/support/fake_kernel.h"

namespace {

// The low 16 bits must form a block of 2, 4, 8 or 16 set bits that starts at a multiple of its
// length. It is cut into halves, and both keep the high 16 bits: 0x0001FF00 gives 0x0001F000 and
// 0x00010F00. A single bit cannot be split, and 0x0FF0 fails because its eight bits start at bit
// 4.
TEST(DivideSyncKey, SplitsAlignedBlocks) {
  struct Case {
    uint32_t key;
    OStatus result;
    uint32_t upper;
    uint32_t lower;
  };
  // clang-format off
  const Case cases[] = {
      {0x0001FFFF, 0, 0x0001FF00, 0x000100FF},
      {0x0001FF00, 0, 0x0001F000, 0x00010F00},
      {0x000100FF, 0, 0x000100F0, 0x0001000F},
      {0x0001F000, 0, 0x0001C000, 0x00013000},
      {0x00010F00, 0, 0x00010C00, 0x00010300},
      {0x0001000F, 0, 0x0001000C, 0x00010003},
      {0x0001C000, 0, 0x00018000, 0x00014000},
      {0x00010300, 0, 0x00010200, 0x00010100},
      {0x00010003, 0, 0x00010002, 0x00010001},
      {0x00010007, 2, 0xFFFFFFFF, 0xFFFFFFFF},
      {0x00010000, 2, 0xFFFFFFFF, 0xFFFFFFFF},
      {0x00010001, 2, 0xFFFFFFFF, 0xFFFFFFFF},
      {0x00010180, 2, 0xFFFFFFFF, 0xFFFFFFFF},  // two bits, but not an aligned block
      {0x00010FF0, 2, 0xFFFFFFFF, 0xFFFFFFFF},
  };
  // clang-format on
  for (const Case& c : cases) {
    SCOPED_TRACE(c.key);
    // Starting from 0 shows that a refused key really writes all ones to both outputs.
    uint32_t upper = 0, lower = 0;
    EXPECT_EQ(VELOR::DivideSyncKey(c.key, &upper, &lower), c.result);
    EXPECT_EQ(upper, c.upper);
    EXPECT_EQ(lower, c.lower);
  }
}

class VelorApiTest : public ::testing::Test {
 protected:
  VelorApiTest() { kernel.names["OVirtualRobot"] = {70, 0}; }
  qbxtest::FakeKernel kernel;
};

TEST_F(VelorApiTest, GainRecordsGoOutAndComeBackInOrder) {
  kernel.onCall = [](OServiceEntry, const std::vector<uint8_t>& req, void* reply, size_t) {
    auto* bytes = static_cast<uint8_t*>(reply);
    std::memset(bytes + 4, 0, 4);  // status 0
    int32_t command;
    std::memcpy(&command, req.data() + 8, 4);
    if (command == 20) {
      uint16_t values[6] = {16, 4, 8, 14, 2, 15};
      // The record starts at byte 32 of the reply, and the six 16-bit gains follow its first four
      // bytes, the same arrangement as in the request that sets them.
      std::memcpy(bytes + 32 + 4, values, sizeof values);
    }
    return OStatus{0};
  };
  ASSERT_EQ(VELOR::SetJointGain(0x31, 16, 4, 8, 14, 2, 15), 0);
  const auto& req = kernel.calls.back().bytes;
  const std::vector<uint8_t> gain(req.begin() + 24, req.begin() + 48);
  EXPECT_EQ(gain, (std::vector<uint8_t>{
                      16, 0, 0, 0, 0, 0, 0,  0, 0x31, 0, 0,  0,
                      16, 0, 4, 0, 8, 0, 14, 0, 2,    0, 15, 0}));  // size 16, reserved, record
  uint16_t v[6] = {};
  ASSERT_EQ(VELOR::GetJointGain(0x31, &v[0], &v[1], &v[2], &v[3], &v[4], &v[5]), 0);
  EXPECT_EQ(std::vector<uint16_t>(v, v + 6), (std::vector<uint16_t>{16, 4, 8, 14, 2, 15}));

  kernel.onCall = nullptr;
  // With no handler installed, this status decides the outcome of the call. The kernel's 3 reaches
  // the caller as 2.
  kernel.callStatus = 3;
  EXPECT_EQ(VELOR::GetJointGain(0x31, &v[0], &v[1], &v[2], &v[3], &v[4], &v[5]), 2);
  // The gains read earlier are still in v, so this proves that a failed read zeroes them and
  // leaves no stale values.
  EXPECT_EQ(std::vector<uint16_t>(v, v + 6), (std::vector<uint16_t>(6, 0)));
  uint32_t key = 5;
  EXPECT_EQ(VELOR::NewSyncKey(&key), 2);
  EXPECT_EQ(key, 0xFFFFFFFFu);
}

// Only OVirtualRobot is registered here, so both other services are missing and their users return
// 29 after setting a fallback output.
TEST_F(VelorApiTest, MissingDesignedRobotAndLogger) {
  bool required = true;
  EXPECT_EQ(VELOR::IsMWInfoRequired(1, &required), 29);
  EXPECT_FALSE(required);
  int32_t card = 0;
  EXPECT_EQ(VELOR::GetFlashCardStatus(&card), 29);
  EXPECT_EQ(card, -1);
  EXPECT_EQ(VELOR::Fatal(3), 29);
  EXPECT_EQ(kernel.console, "[oid:00000064,prio:1] VELOR::Fatal() : OSystemLogger NOT EXIST\n");
  // Fatal() must notice the missing logger before it sends anything, so not even the request to
  // the robot goes out.
  EXPECT_TRUE(kernel.calls.empty());
}

TEST_F(VelorApiTest, FatalDisablesThenReports) {
  kernel.names["OSystemLogger"] = {72, 0};
  kernel.onCall = [](OServiceEntry target, const std::vector<uint8_t>&, void* reply, size_t) {
    if (target.oid == 70)
      std::memset(static_cast<uint8_t*>(reply) + 4, 0, 4);
    else
      static_cast<int32_t*>(reply)[1] = 0;
    return OStatus{0};
  };
  EXPECT_EQ(VELOR::Fatal(3), 0);
  // Disable saving, log the report through the logger, then report it.
  ASSERT_EQ(kernel.calls.size(), 3u);
  int32_t command;
  // The command number sits at byte 8 of a robot request.
  std::memcpy(&command, kernel.calls[0].bytes.data() + 8, 4);
  EXPECT_EQ(command, 268);
  EXPECT_EQ(kernel.calls[1].target, (OServiceEntry{72, 4}));
  EXPECT_STREQ(reinterpret_cast<const char*>(kernel.calls[1].bytes.data() + 12), "VELOR::Fatal(3)");
  EXPECT_EQ(kernel.calls[2].target, (OServiceEntry{72, 5}));
  // The argument of Fatal() travels as the second little-endian word, after the message number 16.
  EXPECT_EQ(kernel.calls[2].bytes, (std::vector<uint8_t>{16, 0, 0, 0, 3, 0, 0, 0}));
  EXPECT_EQ(kernel.console, "");
}

TEST_F(VelorApiTest, FindDesignDataAttachesReadOnly) {
  kernel.names["ODesignedRobot"] = {71, 0};
  MemoryRegionID region = kernel.MakeForeignRegion(4096);
  // The handler captures this by reference, so changing it later switches the same reply from
  // refusal to success.
  OStatus answer = 16;
  kernel.onCall = [&](OServiceEntry, const std::vector<uint8_t>&, void* reply, size_t) {
    auto* w = static_cast<int32_t*>(reply);
    w[1] = region;
    w[2] = 100;
    w[3] = answer;
    return OStatus{0};
  };
  MemoryRegionID id = 0;
  void* data = reinterpret_cast<void*>(0x1);
  int32_t size = 0;
  EXPECT_EQ(VELOR::FindDesignData("NOSUCH", &id, &data, &size), 16);
  // The reply names a valid region even when it refuses, so the status has to be checked before
  // attaching.
  EXPECT_EQ(data, nullptr);
  answer = 0;
  EXPECT_EQ(VELOR::FindDesignData("MOTION", &id, &data, &size), 0);
  EXPECT_EQ(data, kernel.RegionBase(region));
  EXPECT_EQ(size, 100);
}

}  // namespace
