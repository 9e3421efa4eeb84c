// CPU time of one 8 ms walking frame of GAITRA.
#include <benchmark/benchmark.h>

#include <cstring>

#include "objects/gaitra/gait/gait_engine.h"
#include "objects/gaitra/gaitra.h"
#include "objects/gaitra/leg_frames.h"
#include "tests/objects/engine/engine_rig.h"

namespace {

class NullWriter final : public gaitra::JointFrameWriter {
 public:
  void Write(int32_t, int32_t, int32_t angle, uint8_t, uint8_t, uint8_t) override {
    benchmark::DoNotOptimize(angle);
  }
};

// The frame maker of "oWalking" alone: one engine step and twelve joints per frame.
void BM_WalkFrameMaker(benchmark::State& state) {
  GaitEngine engine;
  engine.SelectApplyNow(8, 0);
  engine.SetWalkVelocity(80.0, 0.0);
  engine.ApplyWalkCommand();
  engine.StartWalking();
  gaitra::LegFrameMaker maker(&engine);
  motion_engine::Busy busy = motion_engine::Busy::kRunning;
  motion_engine::Abort abort = motion_engine::Abort::kNone;
  int32_t stepTarget = 1 << 30;
  float cycleTime = 0.0f;
  NullWriter out;
  for (auto _ : state) {
    maker.Make(gaitra::kStateWalk, {busy, abort, stepTarget, cycleTime}, out, 1);
  }
  state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_WalkFrameMaker);

// The whole object: the robot hands both vectors back, GAITRA fills and sends two walking frames.
void BM_WalkFramesOfTheObject(benchmark::State& state) {
  enginetest::EngineRig<GAITRA2_S> rig;
  rig.Boot();
  std::vector<uint8_t> block(kCustomBlockSize, 0);
  const int32_t words[4] = {0x0100, 1 << 30, 0, CustomBlockType};
  std::memcpy(block.data(), words, sizeof words);
  std::memcpy(block.data() + 16, "GAITRA2_S", 10);
  rig.StartMotion("oWalking", StartMotionStart, block.data());
  for (auto _ : state) rig.PlayEffector(1);
  state.SetItemsProcessed(2 * state.iterations());  // two frames per round
}
BENCHMARK(BM_WalkFramesOfTheObject);

}  // namespace
