#include "services/vectors/sensor_frame_view.h"

#include <gtest/gtest.h>

#include <cstring>
#include <functional>
#include <thread>
#include <vector>

#include "tests/support/racing_writer.h"

namespace {

constexpr int kItems = 4;

// A sensor-frame vector as the platform sends it: sample s of item i holds 100 * i + s, and its
// drive field (byte 6) -(100 * i + s).
std::vector<uint8_t> SensorVector() {
  std::vector<uint8_t> v(vec::SensorFrameVectorSize(kItems));
  VectorDataHeader* h = vec::Header(v.data());
  h->type = vec::kTypeSensorFrame;
  h->infoOffset = vec::kHeaderSize;
  h->infoSize = vec::kItemInfoSize;
  h->numItems = kItems;
  for (int i = 0; i < kItems; ++i) {
    VectorItemInfo* info = vec::ItemInfo(v.data(), i);
    info->primitiveID = 0x40 + i;
    info->frameNumber = 5000 + i;
    info->numFrames = 4;
    info->frameSize = vec::kSensorFrameSize;
    info->dataOffset = vec::SensorDataOffset(kItems, static_cast<uint32_t>(i));
    for (int s = 0; s < 4; ++s) {
      uint8_t* sample = v.data() + info->dataOffset + 16 * s;
      const int32_t value = 100 * i + s;
      const int16_t drive = static_cast<int16_t>(-value);
      std::memcpy(sample, &value, sizeof value);
      std::memcpy(sample + 6, &drive, sizeof drive);
    }
  }
  return v;
}

TEST(SensorFrameView, ReadsSamplesInfosAndFrameNumber) {
  const std::vector<uint8_t> v = SensorVector();
  const SensorFrameView frame(v.data(), v.size());
  ASSERT_TRUE(frame.Valid());
  EXPECT_EQ(frame.Items(), kItems);
  EXPECT_EQ(frame.FrameNumber(), 5000);
  EXPECT_EQ(frame.Info(2).primitiveID, 0x42);
  EXPECT_EQ(frame.Info(3).frameNumber, 5003);
  for (int i = 0; i < kItems; ++i) {
    EXPECT_TRUE(frame.Has(i));
    EXPECT_EQ(frame.Value(i, 0), 100 * i);
    EXPECT_EQ(frame.Value(i, 3), 100 * i + 3);
    EXPECT_EQ(frame.Sample(i, 2).value, 100 * i + 2);
    EXPECT_EQ(frame.Drive(i, 1), -(100 * i + 1));
  }
}

// Every header a reader must refuse: no items are read from it.
TEST(SensorFrameView, RefusesHeadersThatDoNotHoldTheirItemTable) {
  struct Case {
    const char* what;
    std::function<void(VectorDataHeader*)> spoil;
    size_t size;  // 0: the whole vector
  };
  const Case cases[] = {
      {"cut inside the header", [](VectorDataHeader*) {}, vec::kHeaderSize - 1},
      {"item table elsewhere", [](VectorDataHeader* h) { h->infoOffset = 256; }, 0},
      {"item infos of another size", [](VectorDataHeader* h) { h->infoSize = 64; }, 0},
      {"no items", [](VectorDataHeader* h) { h->numItems = 0; }, 0},
      {"negative item count", [](VectorDataHeader* h) { h->numItems = -1; }, 0},
      {"item table beyond the region", [](VectorDataHeader* h) { h->numItems = 0x7fffffff; }, 0},
      {"cut inside the item table", [](VectorDataHeader*) {}, vec::kHeaderSize + 3 * 32 + 31},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    std::vector<uint8_t> v = SensorVector();
    c.spoil(vec::Header(v.data()));
    const SensorFrameView frame(v.data(), c.size != 0 ? c.size : v.size());
    EXPECT_FALSE(frame.Valid());
    EXPECT_EQ(frame.Items(), 0);
    EXPECT_FALSE(frame.Fits(0, 0));
    EXPECT_FALSE(frame.Has(0));
  }
  const SensorFrameView none(nullptr, 4096);
  EXPECT_FALSE(none.Valid());
  EXPECT_EQ(none.Items(), 0);
}

// A vector of another type keeps its items for readers that do not look at the type.
TEST(SensorFrameView, AnotherTypeIsNotASensorFrameButKeepsItsItems) {
  std::vector<uint8_t> v = SensorVector();
  vec::Header(v.data())->type = vec::kTypeCommand;
  const SensorFrameView frame(v.data(), v.size());
  EXPECT_FALSE(frame.Valid());
  EXPECT_EQ(frame.Items(), kItems);
  EXPECT_TRUE(frame.Has(1));
}

TEST(SensorFrameView, ItemsAreReadOnlyWhereTheirSamplesLieInsideTheRegion) {
  std::vector<uint8_t> v = SensorVector();
  const uint32_t end = static_cast<uint32_t>(v.size());
  vec::ItemInfo(v.data(), 1)->dataOffset = end - 16;     // one sample fits
  vec::ItemInfo(v.data(), 2)->dataOffset = 0xfffffff0u;  // would wrap a 32-bit sum
  vec::ItemInfo(v.data(), 3)->frameSize = 8;             // not sensor samples
  const SensorFrameView frame(v.data(), v.size());
  ASSERT_TRUE(frame.Valid());
  // Item 0's data starts at 320 in a region of 1344 bytes: room for 64 samples.
  struct Case {
    int item, samples;
    bool fits, has;
  };
  // clang-format off
  const Case cases[] = {
      {-1, 1, false, false}, {kItems, 1, false, false}, {0, -1, false, false},
      {0, 4, true, true},    {0, 64, true, true},       {0, 65, false, false},
      {1, 1, true, true},    {1, 2, false, false},      {1, 0, true, true},
      {2, 0, false, false},  {2, 1, false, false},      {3, 4, true, false},
  };
  // clang-format on
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << "item " << c.item << ", " << c.samples << " samples");
    EXPECT_EQ(frame.Fits(c.item, c.samples), c.fits);
    EXPECT_EQ(frame.Has(c.item, c.samples), c.has);
  }
  EXPECT_FALSE(frame.Has(1));  // four samples by default
}

// A sample read after the item info changed to lie outside the region reads as zeros: the view
// checks the copy it reads the sample through, not only the one Has() saw.
TEST(SensorFrameView, SampleOfAnItemMovedOutsideAfterTheCheckReadsZeros) {
  std::vector<uint8_t> v = SensorVector();
  const int32_t last = 999;  // the vector's last 16 bytes: one sample
  std::memcpy(v.data() + v.size() - 16, &last, sizeof last);
  const SensorFrameView frame(v.data(), v.size());
  ASSERT_TRUE(frame.Has(1));
  vec::ItemInfo(v.data(), 1)->dataOffset = static_cast<uint32_t>(v.size()) - 16;
  EXPECT_EQ(frame.Value(1, 0), 999);
  EXPECT_EQ(frame.Value(1, 3), 0);
  EXPECT_EQ(frame.Drive(1, 3), 0);
  EXPECT_EQ(frame.Value(kItems, 0), 0);
  EXPECT_EQ(frame.Value(1, -1), 0);
}

// The maker rewrites the vector while a reader checks and reads it: the item count flips past the
// region and item 2's data between its own and the vector's last 16 bytes. Every view is either
// refused or reads only the vector's own samples (run under the address sanitizer, a read past the
// vector fails the test).
TEST(SensorFrameView, VectorRewrittenWhileReadIsReadOnce) {
  std::vector<uint8_t> v = SensorVector();
  const auto size = static_cast<uint32_t>(v.size());
  VectorItemInfo* item2 = vec::ItemInfo(v.data(), 2);
  qbxtest::RacingWriter writer({{&vec::Header(v.data())->numItems, kItems, 1000},
                                {&item2->dataOffset, item2->dataOffset, size - 16}});
  writer.AwaitFirstRound();
  // Until both states were seen often enough, whenever the scheduler lets the writer run.
  int valid = 0;
  int refused = 0;
  for (int round = 0; round < 20000000 && (valid < 200 || refused < 200); ++round) {
    if (round % 1024 == 0) std::this_thread::yield();  // a loaded machine may hold the writer
    const SensorFrameView frame(v.data(), v.size());
    if (!frame.Valid()) {
      ++refused;
      continue;
    }
    ++valid;
    ASSERT_EQ(frame.Items(), kItems);
    if (!frame.Has(2)) continue;
    for (int s = 0; s < 4; ++s) {
      const int32_t value = frame.Value(2, s);
      // Its own sample, or zeros once it moved: the vector's last 16 bytes are zeros.
      ASSERT_TRUE(value == 200 + s || value == 0) << value;
    }
  }
  EXPECT_GT(valid, 0);
  EXPECT_GT(refused, 0);
}

}  // namespace
