// CPU time of one 8-ms frame of the POSTRA object: the platform hands a command vector back, and
// POSTRA computes the next frame of all 18 joints, writes it into the vector, sends it on its
// Effector and, at the end of the motion, its result. Kinex and the robot are played by the test
// rig over the in-process fake kernel, so the figure includes the runtime's message handling.
#include <benchmark/benchmark.h>

#include "tests/objects/postra/postra_rig.h"

namespace {

using namespace postratest;

void PlayMotion(benchmark::State& state, const char* motion) {
  PostraRig rig;
  rig.Boot();
  rig.SendSensorFrame(1000, 0, 0, -9806650);
  rig.ReadyEffector();
  rig.StartMotion(motion);
  int64_t frames = 0;
  for (auto _ : state) {
    const auto sent = rig.NotificationsTo(kEffectorObserver);
    std::vector<ORegionHandle> back;
    for (const auto& n : sent) back.insert(back.end(), n.handles.begin(), n.handles.end());
    frames += static_cast<int64_t>(back.size());
    rig.ClearSent();
    rig.ReadyEffector(back);  // POSTRA fills and sends the returned buffers
    if (rig.engine->busy == POSTRA::Busy::kIdle) {
      state.PauseTiming();
      rig.ReadyResults();
      rig.StartMotion(motion);
      state.ResumeTiming();
    }
  }
  state.SetItemsProcessed(frames);
}

void BM_PostraObjectFrame_NToSit(benchmark::State& state) { PlayMotion(state, "NToSit"); }
void BM_PostraObjectFrame_ReactiveGU(benchmark::State& state) { PlayMotion(state, "ReactiveGU"); }

BENCHMARK(BM_PostraObjectFrame_NToSit);
BENCHMARK(BM_PostraObjectFrame_ReactiveGU);

}  // namespace
