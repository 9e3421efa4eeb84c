/*
 * Checks that ReadSensorFrame takes joint angles and accelerations from the items that the robot
 * model assigns to them, and that it refuses a record too short or malformed for what it reads.
 * SensorVector builds a well-formed frame in which the value names its item. The first test reads
 * one such frame as two models; the second damages one field or shortens the size.
 */
#include "objects/postra/sensor_reading.h"

#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "objects/postra/joint_table.h"
#include "services/vectors/vector_layout.h"

namespace postra {
namespace {

// A sensor-frame vector as the platform sends it: item i's first sample holds 1000 * i + 7.
std::vector<uint8_t> SensorVector(int32_t items) {
  std::vector<uint8_t> v(vec::SensorFrameVectorSize(static_cast<uint32_t>(items)));
  VectorDataHeader* h = vec::Header(v.data());
  h->type = vec::kTypeSensorFrame;
  h->infoOffset = vec::kHeaderSize;
  h->infoSize = vec::kItemInfoSize;
  h->numItems = items;
  for (int i = 0; i < items; ++i) {
    VectorItemInfo* info = vec::ItemInfo(v.data(), i);
    info->frameNumber = 1000;
    info->numFrames = 4;
    info->dataOffset =
        vec::SensorDataOffset(static_cast<uint32_t>(items), static_cast<uint32_t>(i));
    const int32_t value = 1000 * i + 7;
    std::memcpy(v.data() + info->dataOffset, &value, sizeof value);
  }
  return v;
}

TEST(SensorReading, TakesTheModelsItems) {
  const std::vector<uint8_t> v = SensorVector(31);
  // An expected angle gives away its source: 6007 is 1000 * 6 + 7, so joint 3 of the QBX-110 comes
  // from item 6. The three zeros of the QBX-120 come from no item, since even item 0 reads 7.
  struct Case {
    int32_t model;
    std::vector<int32_t> angles;
  };
  // clang-format off
  const Case cases[] = {
      {kModelQbx110, {7, 1007, 2007, 6007, 24007, 25007, 16007, 17007, 18007, 8007, 9007, 10007,
                      20007, 21007, 22007, 12007, 13007, 14007}},
      {kModelQbx120, {7, 1007, 2007, 0, 0, 0, 15007, 16007, 17007, 7007, 8007, 9007, 19007, 20007,
                      21007, 11007, 12007, 13007}},
  };
  // clang-format on
  for (const Case& c : cases) {
    SCOPED_TRACE(c.model);
    SensorReading r{};
    ASSERT_TRUE(ReadSensorFrame(v.data(), v.size(), c.model, &r));
    EXPECT_EQ(r.frameNumber, 1000);
    EXPECT_EQ(r.frameCount, 4);
    EXPECT_EQ(std::vector<int32_t>(r.angle, r.angle + kNumJoints), c.angles);
    EXPECT_EQ(r.accel[0], 28007);
    EXPECT_EQ(r.accel[1], 29007);
    EXPECT_EQ(r.accel[2], 30007);
  }
}

TEST(SensorReading, RefusesRecordsThatDoNotHoldWhatIsRead) {
  struct Case {
    const char* what;
    std::vector<uint8_t> vector;
    size_t size;
  };
  std::vector<uint8_t> wrongType = SensorVector(31);
  vec::Header(wrongType.data())->type = vec::kTypeCommand;
  std::vector<uint8_t> outside = SensorVector(31);
  // Eight bytes remain from this offset to the end, enough for the four-byte value, yet the frame
  // must still be refused.
  vec::ItemInfo(outside.data(), 30)->dataOffset = static_cast<uint32_t>(outside.size()) - 8;
  std::vector<uint8_t> hugeCount = SensorVector(31);
  vec::Header(hugeCount.data())->numItems = 0x7fffffff;
  const std::vector<uint8_t> full = SensorVector(31);
  // The two cut cases pass the intact vector with a smaller size, so the reader has to go by the
  // size argument and not by the header.
  const Case cases[] = {
      {"too few items for the accelerations", SensorVector(30), SensorVector(30).size()},
      {"cut after the header", full, 191},
      {"cut inside the last sample read", full, full.size() - 256 + 15},
      {"not a sensor frame", wrongType, wrongType.size()},
      {"item data beyond the region", outside, outside.size()},
      {"item table beyond the region", hugeCount, hugeCount.size()},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    SensorReading r{};
    // A marker no frame here carries: finding it again shows that a refusal left the frame number
    // alone.
    r.frameNumber = -5;
    EXPECT_FALSE(ReadSensorFrame(c.vector.data(), c.size, kModelQbx110, &r));
    EXPECT_EQ(r.frameNumber, -5);
  }
}

}  // namespace
}  // namespace postra
