// CPU time of Chromix's work per camera frame (table application, centre colour, all eight
// channels measured with a blob each on an 88 x 61 detection plane) and of TRAKTA's work per 8 ms
// frame while tracking a colour blob (head sample, matching, one frame of three joints).
#include <benchmark/benchmark.h>

#include "objects/chromix/cdt_manager.h"
#include "objects/chromix/cdt_records.h"
#include "objects/trakta/head_motion.h"
#include "runtime/object/entry_table.h"
#include "tests/objects/chromix/camera_frame.h"
#include "tests/support/fake_kernel.h"

namespace {

void BM_ChromixCameraFrame(benchmark::State& state) {
  qbxtest::FakeKernel kernel;
  CdtManager manager;
  manager.CreateTableVector();
  chromixtest::CameraFrame frame(88, 61, 1);
  for (int r = 0; r < 61; ++r) {
    for (int x = 0; x < 88; ++x) frame.Band(0, r, x) = static_cast<uint8_t>(60 + r + x);
  }
  for (int c = 0; c < kCdtChannels; ++c) {
    frame.MarkBlob(c, 6 + 6 * c, 12 + 6 * c, 10 + 8 * c, 20 + 8 * c);
    CdtCntrl command{};
    command.channel = c;
    command.command = kCdtSetTable;
    manager.ExecuteCommand(command);
  }
  frame.SetTag(0, 0x20202020u, 0x20202020u);
  const OFbkImage b0 = frame.View(0), b2 = frame.View(2), b1 = frame.View(1);
  for (int c = 0; c < kCdtChannels; ++c) manager.ApplyPendingTable(b0, b2, b1);
  int32_t n = 0;
  for (auto _ : state) {
    manager.ApplyPendingTable(b0, b2, b1);
    manager.MeasureChannels(++n, 88, 61, b0.Skip(), frame.Pixels(kFbkDetectionLayer),
                            frame.Pixels(kFbkColourLayer));
    benchmark::DoNotOptimize(manager.ChannelQueue(7).Newest());
  }
}
BENCHMARK(BM_ChromixCameraFrame);

void BM_TraktaTrackingFrame(benchmark::State& state) {
  HeadMotion head;
  uint8_t block[32] = {};
  head.Start("oCTracking", block, block);
  int32_t frame = 0;
  for (auto _ : state) {
    ++frame;
    head.RecordHead(HeadSample{1000, -2000, 0, frame});
    if (frame % 4 == 0) {
      CdtResults r{};
      r.status = 5;
      r.pixelCount = 300;
      r.centerX = 88 + (frame % 64) - 32;
      r.centerY = 60 + (frame % 32) - 16;
      r.frameNumber = frame - 3;
      head.RecordColour(r);
    }
    HeadMotion::Busy busy = HeadMotion::Busy::kRunning;
    head.Fill(1, &busy, [](int32_t, const HeadAngles& a) { benchmark::DoNotOptimize(a); });
  }
}
BENCHMARK(BM_TraktaTrackingFrame);

}  // namespace
