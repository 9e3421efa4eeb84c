// CPU time of one 8-ms frame of POSTRA's key-frame motions: the interpolation of all 18 joints and
// their gains, as the engine computes it for each command vector.
#include <benchmark/benchmark.h>

#include "objects/postra/key_frame_motion.h"
#include "objects/postra/motion_table.h"

namespace {

using namespace postra;

void PlayFrames(benchmark::State& state, int32_t motionIndex, int attitudeClass) {
  const KeyFrameTables tables;
  KeyFrameMotion motion(tables);
  KeyFrame measured{};
  JointCommand frame[kNumJoints];
  motion.BeginMotion(motionIndex, measured, attitudeClass);
  for (auto _ : state) {
    if (motion.NextFrame(measured, attitudeClass, true, frame)) {
      motion.BeginMotion(motionIndex, measured, attitudeClass);
    }
    benchmark::DoNotOptimize(frame);
  }
  state.SetItemsProcessed(state.iterations());
}

void BM_NToSitFrame(benchmark::State& state) { PlayFrames(state, kNToSit, 0); }
void BM_ReactiveGUFrame(benchmark::State& state) { PlayFrames(state, kReactiveGU, 3); }
void BM_NToFDFrame(benchmark::State& state) { PlayFrames(state, kNToFD, 0); }

BENCHMARK(BM_NToSitFrame);
BENCHMARK(BM_ReactiveGUFrame);
BENCHMARK(BM_NToFDFrame);

}  // namespace
