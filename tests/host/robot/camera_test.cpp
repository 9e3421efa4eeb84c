#include "host/robot/camera.h"

#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "objects/chromix/cdt_manager.h"
#include "runtime/object/entry_table.h"
#include "services/values/ofbk_image.h"
#include "services/vectors/vector_layout.h"
#include "tests/support/fake_kernel.h"

namespace {

using robot::Camera;
using robot::CameraBlob;
using robot::CameraColour;

OFbkImageInfo Layer(const std::vector<uint8_t>& frame, int i) {
  OFbkImageInfo info;
  std::memcpy(&info, frame.data() + kFbkLayerInfoOffset + i * sizeof info, sizeof info);
  return info;
}

uint32_t TagWord(const std::vector<uint8_t>& frame, int word) {
  const OFbkImageInfo plane = Layer(frame, kFbkDetectionLayer);
  uint32_t w;
  std::memcpy(&w, frame.data() + plane.dataOffset + (plane.height - 1) * plane.width + 4 * word,
              sizeof w);
  return w;
}

TEST(CameraTest, RendersTheSceneIntoBothLayers) {
  Camera camera;
  camera.SetBackground(CameraColour{50, 120, 130});
  camera.PlaceBlob(1, CameraBlob{30, 20, 5, CameraColour{100, 200, 60}});
  camera.PlaceBlob(2, CameraBlob{32, 20, 1, CameraColour{90, 10, 20}});  // covers blob 1
  std::vector<uint8_t> frame(Camera::FrameBytes());
  camera.Render(0x12345, frame.data());

  const OFbkImageInfo colour = Layer(frame, kFbkColourLayer);
  const OFbkImageInfo plane = Layer(frame, kFbkDetectionLayer);
  EXPECT_EQ(colour.format, 19);
  EXPECT_EQ(plane.format, 20);
  EXPECT_EQ(colour.frameNumber, 0x12345);
  EXPECT_EQ(colour.width, 88);
  EXPECT_EQ(plane.height, 61);
  EXPECT_EQ(plane.dataOffset + plane.dataSize, Camera::FrameBytes());
  struct Pixel {
    int x, y;
    uint8_t lum, b1, b2;
  } pixels[] = {{30, 20, 100, 200, 60}, {35, 20, 100, 200, 60}, {36, 20, 50, 120, 130},
                {32, 21, 90, 10, 20},   {0, 0, 50, 120, 130}};
  for (const Pixel& p : pixels) {
    OFbkImage b0(colour, frame.data() + colour.dataOffset, 0);
    OFbkImage b1(colour, frame.data() + colour.dataOffset, 1);
    OFbkImage b2(colour, frame.data() + colour.dataOffset, 2);
    const int offset = p.y * b0.Stride() + p.x;
    EXPECT_EQ(b0.Pointer()[offset], p.lum) << p.x << "," << p.y;
    EXPECT_EQ(b1.Pointer()[offset], p.b1) << p.x << "," << p.y;
    EXPECT_EQ(b2.Pointer()[offset], p.b2) << p.x << "," << p.y;
  }
  // No table applied: nothing detected, counts 0, the tag the frame's low 16 bits.
  EXPECT_EQ(TagWord(frame, 0), 0x2345u);
  EXPECT_EQ(TagWord(frame, 1), 0u);
  EXPECT_EQ(TagWord(frame, 2), 0u);
}

TEST(CameraTest, ChromixFindsTheBlobItsTableDetects) {
  qbxtest::FakeKernel kernel;
  CdtManager::ResetCameraPrimitive();
  CdtManager chromix;
  chromix.CreateTableVector();
  Camera camera;
  camera.SetBackground(CameraColour{50, 120, 130});
  camera.PlaceBlob(1, CameraBlob{30, 20, 5, CameraColour{100, 200, 60}});
  camera.PlaceBlob(2, CameraBlob{70, 40, 3, CameraColour{100, 60, 200}});

  // Channel 2 takes band 1 190..210 and band 2 50..70; channel 6 the second blob.
  CdtCntrl set{};
  set.command = kCdtSetTable;
  set.channel = 2;
  for (uint32_t& row : set.table) row = 0xD2BE4632u;
  chromix.ExecuteCommand(set);
  set.channel = 6;
  for (uint32_t& row : set.table) row = 0x4632D2BEu;
  chromix.ExecuteCommand(set);

  std::vector<uint8_t> frame(Camera::FrameBytes());
  for (int32_t n = 1; n <= 2; ++n) {
    camera.Render(n, frame.data());
    const OFbkImageInfo colour = Layer(frame, kFbkColourLayer);
    uint8_t* pixels = frame.data() + colour.dataOffset;
    ASSERT_EQ(chromix.ApplyPendingTable(OFbkImage(colour, pixels, 0), OFbkImage(colour, pixels, 2),
                                        OFbkImage(colour, pixels, 1)),
              1);
    // The platform takes the table vector Chromix just set.
    ASSERT_TRUE(camera.ApplyTables(chromix.TableVector(), vec::CdtVectorSize()));
  }
  camera.Render(3, frame.data());
  // 81 pixels within radius 5, 29 within radius 3: counts 5 and 1.
  EXPECT_EQ(TagWord(frame, 2), 5u << 16);
  EXPECT_EQ(TagWord(frame, 1), 1u << 16);

  const OFbkImageInfo colour = Layer(frame, kFbkColourLayer);
  const OFbkImageInfo plane = Layer(frame, kFbkDetectionLayer);
  chromix.MeasureChannels(3, plane.width, plane.height, 2 * colour.width,
                          frame.data() + plane.dataOffset, frame.data() + colour.dataOffset);
  const CdtResults* r = chromix.ChannelQueue(2).Newest();
  ASSERT_NE(r, nullptr);
  EXPECT_EQ(r->status, 5);
  EXPECT_EQ(r->pixelCount, 95);
  EXPECT_EQ(r->centerX, 60);  // half-pixel units: column 30
  EXPECT_EQ(r->centerY, 40);
  EXPECT_EQ(r->width, 23);
  EXPECT_EQ(r->height, 23);
  const CdtResults* second = chromix.ChannelQueue(6).Newest();
  EXPECT_EQ(second->pixelCount, 31);
  EXPECT_EQ(second->centerX, 140);
  EXPECT_EQ(second->centerY, 80);
}

TEST(CameraTest, RefusesATableVectorThatDoesNotFit) {
  Camera camera;
  std::vector<uint8_t> vector(vec::CdtVectorSize(), 0);
  vec::Header(vector.data())->numItemsInUse = 9;
  EXPECT_FALSE(camera.ApplyTables(vector.data(), vector.size()));
  EXPECT_FALSE(camera.ApplyTables(vector.data(), vector.size() - 1));
  EXPECT_FALSE(camera.MoveBlob(4, 1, 1));
}

}  // namespace
