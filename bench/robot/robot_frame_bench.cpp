// The simulated robot's own output per sensor frame (four 8 ms ticks and one camera frame), beside
// the way it was made before, in the same run:
//   - the trace of one tick with all 18 joints of a QBX-110 commanded: before, every field through
//     the stream's formatting into a file stream; now, each record put together in place
//     (TraceWriter) into the trace file's memory (TraceFile), written out once per sensor frame;
//   - one camera frame of the main job's scene (background only, no colour table) and of a
//     tracking scene (a ball, one channel's table): before, every pixel's colour looked up among
//     the balls and matched against eight channels' tables (FormerRender, the same work through
//     the camera's public view); now, colours and detection bits once per frame, a row no blob in
//     view reaches filled whole with the background, the others pixel by pixel from the spans;
//   - a whole sensor frame of the main job: before, four ticks of trace and a camera frame rendered
//     pixel by pixel every time; now, four ticks of trace and a frame rendered only when Chromix
//     takes it (every other one).
// Run: build/bench/robot_frame_bench
#include <benchmark/benchmark.h>

#include <cstdint>
#include <cstring>
#include <fstream>
#include <ostream>
#include <string>
#include <vector>

#include "host/robot/camera.h"
#include "host/robot/robot_model.h"
#include "host/robot/trace_file.h"
#include "host/robot/trace_writer.h"
#include "services/values/ofbk_image.h"
#include "services/vectors/vector_layout.h"

namespace {

constexpr int kTicksPerFrame = 4;

struct JointValues {
  std::string locator;
  int32_t command, measured;
  int16_t drive;
  uint16_t gains[3];
};

std::vector<JointValues> Joints() {
  std::vector<JointValues> joints;
  int32_t n = 0;
  for (const host::robot::Primitive& p : host::robot::ModelByDesign("QBX-110")->primitives) {
    if (p.kind != host::robot::Kind::Joint) continue;
    ++n;
    const auto drive = static_cast<int16_t>(-312 * n);
    joints.push_back({p.locator, 123456 * n, -98765 * n, drive, {16, 4, 8}});
  }
  return joints;
}

// The trace of one tick as it was written before.
void FormerTraceTick(std::ostream& out, int64_t tick, const std::vector<JointValues>& joints) {
  for (const JointValues& j : joints) {
    out << tick << ",play," << j.locator << ',' << j.command << ',' << j.measured << ',' << j.drive
        << ',' << j.gains[0] << ',' << j.gains[1] << ',' << j.gains[2] << '\n';
  }
}

void TraceTick(host::robot::TraceWriter& trace, int64_t tick,
               const std::vector<JointValues>& joints) {
  for (const JointValues& j : joints) {
    trace.Begin(tick, "play").Add(j.locator).Add(j.command).Add(j.measured).Add(j.drive);
    trace.Add(j.gains[0]).Add(j.gains[1]).Add(j.gains[2]).End();
  }
}

void BM_TraceTickBefore(benchmark::State& state) {
  const auto joints = Joints();
  std::ofstream out("/dev/null");
  int64_t tick = 1000;
  for (auto _ : state) FormerTraceTick(out, tick++, joints);
}
BENCHMARK(BM_TraceTickBefore)->Unit(benchmark::kMicrosecond);

void BM_TraceTickNow(benchmark::State& state) {
  const auto joints = Joints();
  host::robot::TraceFile file;
  file.Open("/dev/null");
  std::ostream stream(&file);
  host::robot::TraceWriter trace(&stream);
  int64_t tick = 1000;
  for (auto _ : state) {
    TraceTick(trace, tick, joints);
    if (++tick % kTicksPerFrame == 0) stream.flush();
  }
}
BENCHMARK(BM_TraceTickNow)->Unit(benchmark::kMicrosecond);

// A camera and the tables applied to it, as the former rendering needs them.
struct Scene {
  host::robot::Camera camera;
  bool set[host::robot::Camera::kChannels] = {};
  uint32_t tables[host::robot::Camera::kChannels][32] = {};
};

// The former rendering: per pixel, its colour among the balls and the eight channels' tables.
void FormerRender(const Scene& scene, uint8_t* frame) {
  constexpr int kWidth = host::robot::Camera::kWidth;
  std::memset(frame, 0, host::robot::Camera::FrameBytes());
  uint8_t* colours = frame + kFbkHeaderAndLayersSize;
  uint8_t* plane = colours + kWidth * host::robot::Camera::kHeight * 3;
  uint32_t counts[host::robot::Camera::kChannels] = {};
  for (int y = 0; y < host::robot::Camera::kHeight - 1; ++y) {
    for (int x = 0; x < kWidth; ++x) {
      const host::robot::CameraColour c = scene.camera.PixelAt(x, y);
      colours[y * 3 * kWidth + x] = c.luminance;
      colours[y * 3 * kWidth + kWidth + x] = c.band1;
      colours[y * 3 * kWidth + 2 * kWidth + x] = c.band2;
      uint8_t bits = 0;
      for (int ch = 0; ch < host::robot::Camera::kChannels; ++ch) {
        if (!scene.set[ch]) continue;
        const uint32_t row = scene.tables[ch][c.luminance / 8];
        if ((row >> 16 & 0xff) <= c.band1 && c.band1 <= (row >> 24) && (row & 0xff) <= c.band2 &&
            c.band2 <= (row >> 8 & 0xff)) {
          bits = static_cast<uint8_t>(bits | 1u << ch);
          ++counts[ch];
        }
      }
      plane[y * kWidth + x] = bits;
    }
  }
  benchmark::DoNotOptimize(counts);
}

// The main job's scene: Chromix's channel 0 without a table, the background only.
Scene MainJobScene() { return Scene(); }

// A ball and a table that detects it on channel 2.
Scene TrackingScene() {
  Scene scene;
  host::robot::Camera& camera = scene.camera;
  camera.SetBackground(host::robot::CameraColour{50, 120, 130});
  camera.PlaceBlob(0, host::robot::CameraBlob{30, 20, 8, host::robot::CameraColour{100, 200, 60}});
  std::vector<uint8_t> tables(vec::CdtVectorSize(), 0);
  VectorDataHeader* header = vec::Header(tables.data());
  header->numItemsInUse = 1;
  OCdtRecord record{};
  record.channelMask = 1u << 2;
  // Every luminance row: band 1 from 0xc0 to 0xff, band 2 from 0 to 0x40.
  for (uint32_t& row : record.rows) row = 0xffc04000u;
  std::memcpy(tables.data() + vec::kHeaderSize, &record, sizeof record);
  camera.ApplyTables(tables.data(), tables.size());
  camera.SetView(30000, -20000);
  scene.set[2] = true;
  std::memcpy(scene.tables[2], record.rows, sizeof scene.tables[2]);
  return scene;
}

void CameraFrame(benchmark::State& state, bool former) {
  const Scene scene = state.range(0) == 0 ? MainJobScene() : TrackingScene();
  std::vector<uint8_t> frame(host::robot::Camera::FrameBytes());
  int32_t n = 0;
  for (auto _ : state) {
    if (former) {
      FormerRender(scene, frame.data());
    } else {
      scene.camera.Render(n++, frame.data());
    }
    benchmark::DoNotOptimize(frame.data());
  }
  state.SetLabel(state.range(0) == 0 ? "main job scene" : "ball and table");
}
void BM_CameraFrameBefore(benchmark::State& state) { CameraFrame(state, true); }
void BM_CameraFrameNow(benchmark::State& state) { CameraFrame(state, false); }
BENCHMARK(BM_CameraFrameBefore)->Arg(0)->Arg(1)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_CameraFrameNow)->Arg(0)->Arg(1)->Unit(benchmark::kMicrosecond);

// One sensor frame of the main job's output, as before and now.
void BM_SensorFrameBefore(benchmark::State& state) {
  const auto joints = Joints();
  const Scene scene = MainJobScene();
  std::vector<uint8_t> frame(host::robot::Camera::FrameBytes());
  std::ofstream out("/dev/null");
  int64_t tick = 1000;
  for (auto _ : state) {
    for (int t = 0; t < kTicksPerFrame; ++t) FormerTraceTick(out, tick++, joints);
    FormerRender(scene, frame.data());
    benchmark::DoNotOptimize(frame.data());
  }
}
BENCHMARK(BM_SensorFrameBefore)->Unit(benchmark::kMicrosecond);

void BM_SensorFrameNow(benchmark::State& state) {
  const auto joints = Joints();
  const host::robot::Camera camera = MainJobScene().camera;
  std::vector<uint8_t> frame(host::robot::Camera::FrameBytes());
  host::robot::TraceFile file;
  file.Open("/dev/null");
  std::ostream stream(&file);
  host::robot::TraceWriter trace(&stream);
  int64_t tick = 1000;
  bool taken = false;  // Chromix skips one frame of two
  for (auto _ : state) {
    for (int t = 0; t < kTicksPerFrame; ++t) TraceTick(trace, tick++, joints);
    stream.flush();
    if ((taken = !taken)) camera.Render(static_cast<int32_t>(tick), frame.data());
    benchmark::DoNotOptimize(frame.data());
  }
}
BENCHMARK(BM_SensorFrameNow)->Unit(benchmark::kMicrosecond);

}  // namespace
