// CPU time of one 32-ms sensor frame in Gravix and in Rangix: everything each object computes for
// the frame, with the services replaced by counters (the messaging is the runtime's own cost).
#include <benchmark/benchmark.h>

#include "objects/gravix/gravix_core.h"
#include "objects/rangix/distance_rules.h"
#include "tests/objects/gravix/sensor_frame_builder.h"

namespace {

class CountingPorts : public gravix::GravixPorts {
 public:
  int ReadyObservers(gravix::Channel) const override { return 1; }
  void SetData(gravix::Channel, const void* data, unsigned int size) override {
    benchmark::DoNotOptimize(data);
    bytes += size;
  }
  void NotifyObservers(gravix::Channel) override { ++notifies; }
  void AssertGainObserver() override {}
  long bytes = 0;
  long notifies = 0;
};

// A robot standing still, joints out of the touch ranges but for the head's.
SensorFrameBuilder StandingFrame() {
  SensorFrameBuilder f;
  f.Accel(-1.0, 0.02, 0.05).Paws(kSensingModelQbx110, true);
  for (int item : {8, 12, 13, 16, 20, 21}) f.Value(item, -600000);
  f.Value(0, 1000).Drive(0, -100);
  return f;
}

void BM_GravixFrame(benchmark::State& state) {
  CountingPorts ports;
  gravix::GravixCore core(ports);
  core.InitTouchDetectors();
  core.model = kSensingModelQbx110;
  core.StartSensing();
  SensorFrameBuilder frame = StandingFrame();
  int32_t frameNumber = 0;
  for (int i = 0; i < 40; ++i) core.ProcessFrame(frame.Frame(frameNumber += 4).View());
  for (auto _ : state) {
    benchmark::DoNotOptimize(core.ProcessFrame(frame.Frame(frameNumber += 4).View()));
  }
  state.SetItemsProcessed(state.iterations());
}

void BM_RangixFrame(benchmark::State& state) {
  DistanceTracker tracker;
  tracker.Design();
  const OServiceEntry observers[2] = {{10, 5}, {11, 5}};
  PsdCntrl rule{};
  rule.observer = observers[1];
  rule.command = kPsdCntrlSet;
  rule.mode = 2;
  rule.th1 = 100;
  tracker.ApplyControl(rule);
  int32_t frameNumber = 0;
  for (int i = 0; i < 20; ++i) tracker.Push(frameNumber += 4, 400000);
  PsdResults out[kMaxPsdSamples];
  for (auto _ : state) {
    frameNumber += 4;
    tracker.Push(frameNumber, 400000 + (frameNumber & 0xfff));
    const int32_t newest = tracker.Samples().front().value;
    for (const OServiceEntry& o : observers) {
      const PsdParam& r = tracker.RuleOf(o);
      if (PsdRulePasses(r, newest)) benchmark::DoNotOptimize(tracker.ResultsFor(r, out));
    }
  }
  state.SetItemsProcessed(state.iterations());
}

BENCHMARK(BM_GravixFrame);
BENCHMARK(BM_RangixFrame);

}  // namespace
