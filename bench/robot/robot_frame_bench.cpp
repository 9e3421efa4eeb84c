// The simulated robot's own output per sensor frame (four 8 ms ticks and one camera frame), beside
// the way it was made before, in the same run:
//   - the trace of one tick with all 18 joints of a QBX-110 commanded: before, every field through
//     the stream's formatting into a file stream; now, each record put together in place
//     (TraceWriter) into the trace file's memory (TraceFile), written out once per sensor frame;
//   - one camera frame of the main job's scene (background only, no colour table) and of a
//     tracking scene (a ball, one channel's table);
//   - a whole sensor frame of the main job: before, four ticks of trace and a camera frame rendered
//     every time; now, four ticks of trace and a frame rendered only when Chromix takes it (every
//     other one).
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
  for (const robot::Primitive& p : robot::ModelByDesign("QBX-110")->primitives) {
    if (p.kind != robot::Kind::Joint) continue;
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

void TraceTick(robot::TraceWriter& trace, int64_t tick, const std::vector<JointValues>& joints) {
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
  robot::TraceFile file;
  file.Open("/dev/null");
  std::ostream stream(&file);
  robot::TraceWriter trace(&stream);
  int64_t tick = 1000;
  for (auto _ : state) {
    TraceTick(trace, tick, joints);
    if (++tick % kTicksPerFrame == 0) stream.flush();
  }
}
BENCHMARK(BM_TraceTickNow)->Unit(benchmark::kMicrosecond);

// The main job's scene: Chromix's channel 0 without a table, the background only.
robot::Camera MainJobCamera() { return robot::Camera(); }

// A ball and a table that detects it on channel 2.
robot::Camera TrackingCamera() {
  robot::Camera camera;
  camera.SetBackground(robot::CameraColour{50, 120, 130});
  camera.PlaceBlob(0, robot::CameraBlob{30, 20, 8, robot::CameraColour{100, 200, 60}});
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
  return camera;
}

void BM_CameraFrame(benchmark::State& state) {
  const robot::Camera camera = state.range(0) == 0 ? MainJobCamera() : TrackingCamera();
  std::vector<uint8_t> frame(robot::Camera::FrameBytes());
  int32_t n = 0;
  for (auto _ : state) {
    camera.Render(n++, frame.data());
    benchmark::DoNotOptimize(frame.data());
  }
  state.SetLabel(state.range(0) == 0 ? "main job scene" : "ball and table");
}
BENCHMARK(BM_CameraFrame)->Arg(0)->Arg(1)->Unit(benchmark::kMicrosecond);

// One sensor frame of the main job's output, as before and now.
void BM_SensorFrameBefore(benchmark::State& state) {
  const auto joints = Joints();
  const robot::Camera camera = MainJobCamera();
  std::vector<uint8_t> frame(robot::Camera::FrameBytes());
  std::ofstream out("/dev/null");
  int64_t tick = 1000;
  for (auto _ : state) {
    for (int t = 0; t < kTicksPerFrame; ++t) FormerTraceTick(out, tick++, joints);
    camera.Render(static_cast<int32_t>(tick), frame.data());
    benchmark::DoNotOptimize(frame.data());
  }
}
BENCHMARK(BM_SensorFrameBefore)->Unit(benchmark::kMicrosecond);

void BM_SensorFrameNow(benchmark::State& state) {
  const auto joints = Joints();
  const robot::Camera camera = MainJobCamera();
  std::vector<uint8_t> frame(robot::Camera::FrameBytes());
  robot::TraceFile file;
  file.Open("/dev/null");
  std::ostream stream(&file);
  robot::TraceWriter trace(&stream);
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
