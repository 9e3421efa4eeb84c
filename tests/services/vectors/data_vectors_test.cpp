/*
 * Checks how shared-memory vectors are laid out, created and deleted, and how their typed
 * accessors find records and data. Command, sensor-frame and colour-table vectors are built in a
 * region created through the fake kernel, while sound and camera vectors use a region whose id the
 * robot returns in a service reply. The creating calls fill the fixture's id and base, which later
 * steps read through the vector types. Failures must clear both outputs and leave a console line
 * with the kernel's own error number.
 */
#include "services/vectors/data_vectors.h"

#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "services/vectors/vector_data.h"
#include "tests/support/fake_kernel.h"

namespace {

class DataVectorsTest : public ::testing::Test {
 protected:
  // The sound and camera tests answer robot calls through onCall, so the robot's name has to
  // resolve before they run.
  DataVectorsTest() { kernel.names["OVirtualRobot"] = {70, 0}; }
  qbxtest::FakeKernel kernel;
  // Both outputs start with values that no result should leave behind, so an output that was
  // cleared can be told from one that was never written.
  MemoryRegionID id = -7;
  void* base = reinterpret_cast<void*>(0x1);
};

TEST_F(DataVectorsTest, CommandVectorLayout) {
  ASSERT_EQ(VELOR::NewCommandVectorData(3, &id, &base), 0);
  ASSERT_NE(base, nullptr);
  // A new region must be opened to other processes exactly once, under the id that is handed back
  // to the caller.
  EXPECT_EQ(kernel.allowArgs, (std::vector<std::vector<int32_t>>{{id, 1, 0, 0}}));
  const VectorDataHeader* h = vec::Header(base);
  EXPECT_EQ(h->memoryRegionID, id);
  EXPECT_EQ(h->reserved1, 0);
  EXPECT_EQ(h->offset, 0u);
  // Three items need 192 + 3 * (32 + 128) = 672 bytes, which rounds up to one page of 4096.
  EXPECT_EQ(h->regionSize, 4096u);
  EXPECT_EQ(h->type, 1024);
  EXPECT_EQ(h->infoOffset, 192u);
  EXPECT_EQ(h->infoSize, 32u);
  EXPECT_EQ(h->numItems, 3);
  EXPECT_EQ(h->numItemsInUse, 0);
  EXPECT_EQ(h->reserved9, -1);
  EXPECT_EQ(kernel.regions[id].memory.size(), 4096u);
  const uint32_t infoAt[] = {192, 224, 256};
  // All item infos come first, so the data starts at 192 + 3 * 32 = 288 and then advances by 128
  // for each item.
  const uint32_t dataAt[] = {288, 416, 544};
  for (int i = 0; i < 3; ++i) {
    SCOPED_TRACE(i);
    const auto* info = vec::ItemInfo(base, i);
    EXPECT_EQ(reinterpret_cast<const uint8_t*>(info) - static_cast<uint8_t*>(base), infoAt[i]);
    EXPECT_EQ(info->dataType, 0);
    EXPECT_EQ(info->primitiveID, -1);
    EXPECT_EQ(info->frameNumber, -1);
    EXPECT_EQ(info->numFrames, 0);
    EXPECT_EQ(info->frameSize, 8u);
    EXPECT_EQ(info->dataOffset, dataAt[i]);
    EXPECT_EQ(info->dataSize, 128u);
  }
  auto* vector = static_cast<OCommandVectorData*>(base);
  EXPECT_EQ(vector->GetInfo(2), vec::ItemInfo(base, 2));
  EXPECT_EQ(reinterpret_cast<uint8_t*>(vector->GetData(2)) - static_cast<uint8_t*>(base), 544);
  // Valid indexes run from 0 to numItems - 1; one past either end gives null instead of a pointer
  // into neighbouring bytes.
  EXPECT_EQ(vector->GetInfo(3), nullptr);
  EXPECT_EQ(vector->GetInfo(-1), nullptr);
  EXPECT_EQ(vector->GetData(3), nullptr);
}

TEST_F(DataVectorsTest, RegionSizesArePageRounded) {
  struct Case {
    int n;
    bool sensor;
    uint32_t size;
  };
  // clang-format off
  const Case cases[] = {
      {24, false, 4096},   // 24 * 160 + 192 = 4032
      {25, false, 8192},   // 4192
      {13, true, 4096},    // 13 * 288 + 192 = 3936
      {14, true, 8192},    // 4224
      {31, true, 12288},   // 9120
  };
  // clang-format on
  for (const Case& c : cases) {
    // Every pass overwrites id and base. The checks after the loop read the vector of the final
    // row, so the 31-item sensor case has to stay last.
    SCOPED_TRACE(c.n);
    OStatus st = c.sensor ? VELOR::NewSensorFrameVectorData(c.n, &id, &base)
                          : VELOR::NewCommandVectorData(c.n, &id, &base);
    ASSERT_EQ(st, 0);
    EXPECT_EQ(vec::Header(base)->regionSize, c.size);
    EXPECT_EQ(kernel.regions[id].memory.size(), c.size);
  }
  auto* sensor = static_cast<OSensorFrameVectorData*>(base);
  // Item 30 starts at 192 + 992 + 7680 = 8864 and takes 256 bytes, ending at 9120, which is the
  // unrounded size in the table.
  EXPECT_EQ(reinterpret_cast<uint8_t*>(sensor->GetData(30)) - static_cast<uint8_t*>(base),
            192 + 32 * 31 + 256 * 30);
  EXPECT_EQ(sensor->GetData(31), nullptr);
  const auto* last = sensor->GetInfo(30);
  EXPECT_EQ(last->frameSize, 16u);
  EXPECT_EQ(last->dataSize, 256u);
  EXPECT_EQ(last->dataOffset, 192u + 32 * 31 + 256 * 30);
}

TEST_F(DataVectorsTest, ColourTableVectorHasEightUnsetTables) {
  ASSERT_EQ(VELOR::NewCdtVectorData(&id, &base), 0);
  const VectorDataHeader* h = vec::Header(base);
  EXPECT_EQ(h->type, 1028);
  // Eight records of 144 bytes after the 192-byte header end at 1344, well inside one page.
  EXPECT_EQ(h->regionSize, 4096u);
  EXPECT_EQ(h->infoSize, 144u);
  EXPECT_EQ(h->numItems, 8);
  auto* vector = static_cast<OCdtVectorData*>(base);
  for (int i = 0; i < 8; ++i) {
    const OCdtRecord* record = vector->GetInfo(i);
    ASSERT_NE(record, nullptr);
    EXPECT_EQ(reinterpret_cast<const uint8_t*>(record) - static_cast<uint8_t*>(base),
              192 + 144 * i);
    EXPECT_EQ(record->dataType, 21);
    EXPECT_EQ(record->primitiveID, -1);
    // An unset table has an empty channel mask, while its rows already hold a fill pattern and not
    // zeros.
    EXPECT_EQ(record->channelMask, 0u);
    for (uint32_t row : record->rows) EXPECT_EQ(row, 0x80808080u);
  }
  EXPECT_EQ(vector->GetInfo(8), nullptr);
}

TEST_F(DataVectorsTest, SoundVectorPadsToThirtyTwo) {
  MemoryRegionID robotRegion = kernel.MakeForeignRegion(8192);
  std::vector<std::vector<uint8_t>> requests;
  // Stands in for the robot: word 1 of the reply is the status, word 8 the region to attach, and
  // word 9 a value that must reappear in the header's reserved1.
  kernel.onCall = [&](OServiceEntry, const std::vector<uint8_t>& req, void* reply, size_t) {
    requests.push_back(req);
    auto* w = static_cast<int32_t*>(reply);
    w[1] = 0;
    w[8] = robotRegion;
    w[9] = 77;
    return OStatus{0};
  };
  struct Case {
    uint32_t s;
    uint32_t p;
  };
  // A size of 100 is padded up to 128, while 128 is already a multiple of 32 and stays as it is.
  for (Case c : {Case{100, 128}, Case{128, 128}}) {
    SCOPED_TRACE(c.s);
    ASSERT_EQ(VELOR::NewSoundVectorData(2, c.s, &id, &base), 0);
    EXPECT_EQ(id, robotRegion);
    EXPECT_EQ(vec::Header(base)->reserved1, 77);
    EXPECT_EQ(vec::Header(base)->type, 1026);
    auto* vector = static_cast<OSoundVectorData*>(base);
    const OSoundItemInfo* info = vector->GetInfo(1);
    ASSERT_NE(info, nullptr);
    EXPECT_EQ(reinterpret_cast<const uint8_t*>(info) - static_cast<uint8_t*>(base), 192 + 64);
    EXPECT_EQ(info->paddedSize, c.p);
    // Item 1's data follows the header, two infos of 64 bytes and item 0's padded data: 192 + 128
    // + 128 = 448.
    EXPECT_EQ(info->dataOffset, 192 + 128 + c.p);
    EXPECT_EQ(vector->GetData(1) - static_cast<uint8_t*>(base), 192 + 128 + c.p);
    // The info keeps the size the caller asked for beside the padded one, so 100 stays 100 here.
    EXPECT_EQ(info->dataSize, c.s);
    EXPECT_EQ(info->field[2], 8000);
    EXPECT_EQ(vector->GetInfo(2), nullptr);
    int32_t sizeAsked;
    std::memcpy(&sizeAsked, requests.back().data() + 32, 4);
    EXPECT_EQ(sizeAsked, 4096);  // (128 + 64) * 2 + 192, page-rounded
  }
}

// A region that cannot be made, or not opened to the others, leaves no half-made vector behind.
TEST_F(DataVectorsTest, FailedRegionLeavesNothing) {
  kernel.newSharedStatus = 12;
  // The caller gets the general status 5; the kernel's 12 shows up only in the console line.
  EXPECT_EQ(VELOR::NewCommandVectorData(3, &id, &base), 5);
  EXPECT_EQ(id, 0);
  EXPECT_EQ(base, nullptr);
  kernel.newSharedStatus = 0;
  // Now the region is created and only opening it fails, so it has to be deleted again. The first
  // failure had no region to delete, which is why one deletion is expected in total.
  kernel.allowStatus = 13;
  base = reinterpret_cast<void*>(0x1);
  EXPECT_EQ(VELOR::NewSensorFrameVectorData(3, &id, &base), 5);
  EXPECT_EQ(id, 0);
  EXPECT_EQ(base, nullptr);
  ASSERT_EQ(kernel.deleted.size(), 1u);
  EXPECT_FALSE(kernel.regions[kernel.deleted[0]].live);
  EXPECT_EQ(
      kernel.console,
      "[oid:00000064,prio:1] VELOR::NewCommandVectorData() : NewSharedMemoryRegion() error 12\n"
      "[oid:00000064,prio:1] VELOR::NewSensorFrameVectorData() : AllowToAttachMemoryRegion() error "
      "13\n");
}

TEST_F(DataVectorsTest, RobotMadeVectorsAttachOrClear) {
  MemoryRegionID image = kernel.MakeForeignRegion(4096);
  kernel.onCall = [&](OServiceEntry, const std::vector<uint8_t>& req, void* reply, size_t) {
    int32_t command;
    std::memcpy(&command, req.data() + 8, 4);
    EXPECT_EQ(command, 2);
    auto* w = static_cast<int32_t*>(reply);
    w[1] = 0;
    w[8] = image;
    return OStatus{0};
  };
  ASSERT_EQ(VELOR::NewFbkImageVectorData(&id, &base), 0);
  EXPECT_EQ(id, image);
  EXPECT_EQ(base, kernel.RegionBase(image));

  // The robot still answers with a good region id, but since attaching fails, that id must not
  // reach the caller.
  kernel.attachStatus = 4;
  EXPECT_EQ(VELOR::NewFbkImageVectorData(&id, &base), 5);
  EXPECT_EQ(id, 0);
  EXPECT_EQ(base, nullptr);
  EXPECT_EQ(
      kernel.console,
      "[oid:00000064,prio:1] VELOR::NewFbkImageVectorData() : AttachMemoryRegion() error 4\n");
}

TEST_F(DataVectorsTest, DeleteOwnVectorReportsFailure) {
  ASSERT_EQ(VELOR::NewCommandVectorData(1, &id, &base), 0);
  EXPECT_EQ(VELOR::DeleteCommandVectorData(id), 0);
  // No region has this id. The kernel's error 1 becomes status 2, and the successful deletion
  // before it adds nothing to the console.
  EXPECT_EQ(VELOR::DeleteCdtVectorData(9999), 2);
  EXPECT_EQ(
      kernel.console,
      "[oid:00000064,prio:1] VELOR::DeleteCdtVectorData() : DeleteSharedMemoryRegion() error 1\n");
}

// The robot-made regions are read through their types: a camera frame's layer records follow the
// header (record 1 at 224, record 3 at 288); the other two carry only the header.
TEST(DataVectorTypes, RobotMadeRegionsAreReadThroughTheirTypes) {
  // The buffer is read through struct pointers, so it needs stronger alignment than a plain byte
  // array guarantees.
  alignas(8) uint8_t bytes[1024] = {};
  const OFbkImageInfo plane{kFbkFormatPlane, 0, 12, 600, 40, 8, 5, 0};
  std::memcpy(bytes + 288, &plane, sizeof plane);
  auto* frame = reinterpret_cast<OFbkImageVectorData*>(bytes);
  EXPECT_EQ(reinterpret_cast<uint8_t*>(frame->GetInfo(1)) - bytes, 224);
  EXPECT_EQ(frame->GetInfo(3)->frameNumber, 12);
  // The record's data offset counts from the start of the region, not from the record, so 600 is
  // added to bytes.
  EXPECT_EQ(frame->GetData(3) - bytes, 600);
  EXPECT_EQ(frame->GetInfo(4), nullptr);
  EXPECT_EQ(frame->GetData(-1), nullptr);
  const int32_t id = 77;
  std::memcpy(bytes, &id, sizeof id);
  // The region id is the first word of the header, so writing four bytes at the start is enough to
  // see it through both types.
  EXPECT_EQ(reinterpret_cast<OPrimitiveMapData*>(bytes)->vectorInfo.memoryRegionID, 77);
  EXPECT_EQ(reinterpret_cast<OCPCTreeData*>(bytes)->vectorInfo.memoryRegionID, 77);
}

}  // namespace
