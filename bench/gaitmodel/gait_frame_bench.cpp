// One 8 ms frame of the walking gait engine: clock, four foot points, body motion and frame, four
// leg solutions. Set 8 at 80 mm/s, the walk GAITRA starts with.
#include <benchmark/benchmark.h>

#include "objects/gaitra/gait/gait_engine.h"

namespace {

void BM_GaitEngineFrame(benchmark::State& state) {
  GaitEngine engine;
  engine.SelectApplyNow(8, 0);
  engine.SetWalkVelocity(80.0, 0.0);
  engine.SetTurn(0.0, 0.0, 0.0);
  engine.ApplyWalkCommand();
  engine.StartWalking();
  for (auto _ : state) {
    benchmark::DoNotOptimize(engine.StepFrame(8));
    benchmark::DoNotOptimize(engine.GetJointAngle(3, 2));
  }
}
BENCHMARK(BM_GaitEngineFrame);

}  // namespace
