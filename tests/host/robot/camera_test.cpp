/*
 * Renders the simulated camera's frames into byte vectors and reads back the colour layer, the
 * detection layer and the tag words in the latter's last row. Fixed scenes pin down chosen pixels
 * and the round trip with Chromix: table commands become a table vector, the camera takes that
 * vector, and the next frame carries detection bits and counts that Chromix then measures. A
 * random test compares whole frames with ReferenceFrame, a plain restatement of the rendering
 * rule. Tables must reach ApplyTables before Render, since a camera without them detects nothing.
 */
#include "host/robot/camera.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <random>
#include <vector>

#include "objects/chromix/cdt_manager.h"
#include "runtime/object/entry_table.h"
#include "services/values/ofbk_image.h"
#include "services/vectors/vector_layout.h"
#include "tests/support/fake_kernel.h"

namespace {

using host::robot::Camera;
using host::robot::CameraBlob;
using host::robot::CameraColour;

// Copies the record out because a byte vector promises no alignment for the struct at that offset.
// The index is not checked, so the frame must already have its full FrameBytes() length.
OFbkImageInfo Layer(const std::vector<uint8_t>& frame, int i) {
  OFbkImageInfo info;
  std::memcpy(&info, frame.data() + kFbkLayerInfoOffset + i * sizeof info, sizeof info);
  return info;
}

// The tag starts the detection plane's last row. In a plane 88 wide and 61 high, word 1 lies 60 *
// 88 + 4 = 5284 bytes past dataOffset.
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
  // The frame number needs more than 16 bits, so the test can tell the layer record, which keeps
  // it whole, from the tag, which keeps 0x2345.
  camera.Render(0x12345, frame.data());

  const OFbkImageInfo colour = Layer(frame, kFbkColourLayer);
  const OFbkImageInfo plane = Layer(frame, kFbkDetectionLayer);
  EXPECT_EQ(colour.format, 19);
  EXPECT_EQ(plane.format, 20);
  EXPECT_EQ(colour.frameNumber, 0x12345);
  EXPECT_EQ(colour.width, 88);
  EXPECT_EQ(plane.height, 61);
  EXPECT_EQ(plane.dataOffset + plane.dataSize, Camera::FrameBytes());
  // The points sit on the edges of the rule: (35,20) is exactly 5 from blob 1's centre and still
  // inside, (36,20) is the first column outside, and (32,21) lies in both blobs and must show blob
  // 2.
  struct Pixel {
    int x, y;
    uint8_t lum, b1, b2;
  } pixels[] = {{30, 20, 100, 200, 60},
                {35, 20, 100, 200, 60},
                {36, 20, 50, 120, 130},
                {32, 21, 90, 10, 20},
                {0, 0, 50, 120, 130}};
  for (const Pixel& p : pixels) {
    OFbkImage b0(colour, frame.data() + colour.dataOffset, 0);
    OFbkImage b1(colour, frame.data() + colour.dataOffset, 1);
    OFbkImage b2(colour, frame.data() + colour.dataOffset, 2);
    // One offset serves the three bands because each OFbkImage points at the start of its own band
    // and they share a stride.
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
  // A row packs, from the top byte down, band 1's high and low bound and band 2's high and low
  // bound: D2 BE 46 32 is 210, 190, 70, 50. All 32 rows are equal, so luminance plays no part in
  // the match.
  for (uint32_t& row : set.table) row = 0xD2BE4632u;
  chromix.ExecuteCommand(set);
  set.channel = 6;
  for (uint32_t& row : set.table) row = 0x4632D2BEu;
  chromix.ExecuteCommand(set);

  std::vector<uint8_t> frame(Camera::FrameBytes());
  // Two tables are pending and each pass expects ApplyPendingTable to return 1, so it takes two
  // passes before the camera holds both. The band 2 image is passed ahead of band 1.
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
  // Counts are in units of 16 pixels, rounded down: 81 / 16 = 5 and 29 / 16 = 1. Channels 0 to 3
  // use word 2 and channels 4 to 7 word 1, one byte each, so channels 2 and 6 both land at bit 16.
  EXPECT_EQ(TagWord(frame, 1), 1u << 16);

  const OFbkImageInfo colour = Layer(frame, kFbkColourLayer);
  const OFbkImageInfo plane = Layer(frame, kFbkDetectionLayer);
  // Each luminance row is followed by two band rows, which is the distance of 2 * width handed
  // over here.
  chromix.MeasureChannels(3, plane.width, plane.height, 2 * colour.width,
                          frame.data() + plane.dataOffset, frame.data() + colour.dataOffset);
  const CdtResults* r = chromix.ChannelQueue(2).Newest();
  ASSERT_NE(r, nullptr);
  EXPECT_EQ(r->status, 5);
  // The result follows the tag's coarse count, not the 81 pixels drawn: 5 * 16 + 15 = 95, and
  // likewise 1 * 16 + 15 = 31 for the second blob.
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

// The frame as the camera's definition gives it, pixel by pixel: each pixel's colour from PixelAt,
// channel i's bit where its table row for the pixel's luminance admits both colour bands, the
// counts of every channel in the tag row.
std::vector<uint8_t> ReferenceFrame(const Camera& camera, const uint32_t (&tables)[8][32],
                                    const bool (&set)[8], int32_t frameNumber,
                                    const std::vector<uint8_t>& rendered) {
  // Bytes not overwritten below, such as the rest of the tag row, also come from the rendered
  // frame, so comparing with this result cannot check them.
  std::vector<uint8_t> frame = rendered;  // header and layer records as rendered
  const OFbkImageInfo colour = Layer(frame, kFbkColourLayer);
  const OFbkImageInfo plane = Layer(frame, kFbkDetectionLayer);
  uint32_t counts[8] = {};
  for (int y = 0; y < Camera::kHeight - 1; ++y) {
    for (int x = 0; x < Camera::kWidth; ++x) {
      const CameraColour c = camera.PixelAt(x, y);
      // A picture row is three runs of kWidth bytes: luminance, band 1, band 2.
      uint8_t* row = frame.data() + colour.dataOffset + y * 3 * Camera::kWidth;
      row[x] = c.luminance;
      row[Camera::kWidth + x] = c.band1;
      row[2 * Camera::kWidth + x] = c.band2;
      uint8_t bits = 0;
      for (int ch = 0; ch < 8; ++ch) {
        // Dividing by 8 maps luminance 0..255 onto the 32 rows; luminance 100 reads row 12.
        const uint32_t r = tables[ch][c.luminance / 8];
        // Bounds are inclusive at both ends. The set flag is needed because an all-zero row would
        // still admit a pixel whose two bands are 0.
        if (set[ch] && (r >> 16 & 0xff) <= c.band1 && c.band1 <= (r >> 24) &&
            (r & 0xff) <= c.band2 && c.band2 <= (r >> 8 & 0xff)) {
          bits = static_cast<uint8_t>(bits | 1u << ch);
          ++counts[ch];
        }
      }
      frame[plane.dataOffset + static_cast<uint32_t>(y * Camera::kWidth + x)] = bits;
    }
  }
  uint32_t tag[3] = {static_cast<uint32_t>(frameNumber) & 0xffffu, 0, 0};
  // The cap keeps a count inside its byte: a channel matching all 88 * 60 pixels would give 330
  // and spill into its neighbour.
  for (int ch = 0; ch < 8; ++ch)
    tag[ch < 4 ? 2 : 1] |= std::min(counts[ch] / 16, 255u) << (8 * (ch % 4));
  std::memcpy(frame.data() + plane.dataOffset + (plane.height - 1) * plane.width, tag, sizeof tag);
  return frame;
}

// Random scenes: overlapping balls of every size, partly or wholly outside the picture, the head
// turned, tables on random channels (wide ones, so pixels match often).
TEST(CameraTest, RendersEverySceneAsItsPixelsDefineIt) {
  std::mt19937 random(20261217);
  auto uniform = [&](int low, int high) {
    return std::uniform_int_distribution<int>(low, high)(random);
  };
  int detected = 0;
  for (int scene = 0; scene < 200; ++scene) {
    Camera camera;
    auto anyColour = [&] {
      auto band = [&] { return static_cast<uint8_t>(uniform(0, 255)); };
      return CameraColour{band(), band(), band()};
    };
    camera.SetBackground(anyColour());
    const int balls = uniform(0, 6);
    for (int b = 0; b < balls; ++b) {
      const CameraBlob blob{uniform(-30, 120), uniform(-30, 90), uniform(0, 50), anyColour()};
      // Slot numbers may repeat within a scene. The reference asks the same camera for its pixels,
      // so neither slots nor the view need tracking here.
      camera.PlaceBlob(uniform(0, 9), blob);
    }
    camera.SetView(uniform(-600000, 600000), uniform(-600000, 600000));

    uint32_t tables[8][32] = {};
    bool set[8] = {};
    std::vector<uint8_t> vector(vec::CdtVectorSize(), 0);
    vec::Header(vector.data())->type = vec::kTypeCdt;
    const int records = uniform(0, 3);
    vec::Header(vector.data())->numItemsInUse = records;
    for (int r = 0; r < records; ++r) {
      OCdtRecord record{};
      record.channelMask = static_cast<uint32_t>(uniform(0, 255));
      for (uint32_t& row : record.rows) {
        // Each high bound is drawn from its low bound upwards, so no range is empty.
        const int low1 = uniform(0, 200), low2 = uniform(0, 200);
        row = static_cast<uint32_t>(uniform(low1, 255)) << 24 | static_cast<uint32_t>(low1) << 16 |
              static_cast<uint32_t>(uniform(low2, 255)) << 8 | static_cast<uint32_t>(low2);
      }
      std::memcpy(vector.data() + vec::kHeaderSize + r * sizeof record, &record, sizeof record);
      // Records are taken in order, so where two masks share a channel the later table wins. A
      // mask of 0 sets nothing.
      for (int ch = 0; ch < 8; ++ch) {
        if ((record.channelMask & (1u << ch)) == 0) continue;
        std::memcpy(tables[ch], record.rows, sizeof tables[ch]);
        set[ch] = true;
      }
    }
    ASSERT_TRUE(camera.ApplyTables(vector.data(), vector.size()));

    // The 0xee fill differs from the zeros used in the second render, so a byte Render leaves
    // unwritten makes the two frames differ.
    std::vector<uint8_t> frame(Camera::FrameBytes(), 0xee);
    // From scene 68 on the number exceeds 65535 (68 * 977 = 66436), which exercises the cut to 16
    // bits in the tag.
    camera.Render(scene * 977, frame.data());
    ASSERT_EQ(frame, ReferenceFrame(camera, tables, set, scene * 977, frame)) << "scene " << scene;
    // Every byte is the frame's own: what the vector held before shows nowhere.
    std::vector<uint8_t> fromZeros(Camera::FrameBytes(), 0);
    camera.Render(scene * 977, fromZeros.data());
    ASSERT_EQ(frame, fromZeros) << "scene " << scene;
    // A scene counts only if some channel matched at least 16 pixels, as fewer round down to 0.
    if (TagWord(frame, 1) != 0 || TagWord(frame, 2) != 0) ++detected;
  }
  EXPECT_GT(detected, 30);  // the scenes exercise detection, not only colours
}

TEST(CameraTest, RefusesATableVectorThatDoesNotFit) {
  Camera camera;
  std::vector<uint8_t> vector(vec::CdtVectorSize(), 0);
  vec::Header(vector.data())->type = vec::kTypeCdt;
  vec::Header(vector.data())->numItemsInUse = 9;
  EXPECT_FALSE(camera.ApplyTables(vector.data(), vector.size()));
  vec::Header(vector.data())->numItemsInUse = 1;
  // One byte short is refused even with a single record in use: the size must cover the whole
  // layout, not just the records counted.
  EXPECT_FALSE(camera.ApplyTables(vector.data(), vector.size() - 1));
  EXPECT_TRUE(camera.ApplyTables(vector.data(), vector.size()));
  // Another kind of vector (a command vector named by mistake) is no table.
  vec::Header(vector.data())->type = vec::kTypeCommand;
  EXPECT_FALSE(camera.ApplyTables(vector.data(), vector.size()));
  // No blob was placed in slot 4, so there is nothing to move.
  EXPECT_FALSE(camera.MoveBlob(4, 1, 1));
}

}  // namespace
