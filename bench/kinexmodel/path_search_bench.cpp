// Path search and planning on generated networks of N postures and 10 N motions; the figure that
// matters is N = 1,000 (10,000 motions). A chain of motions joins the postures 0 to N-2, so all of
// them are reachable from "oNeutral"; the other motions join random postures, loops and parallel
// motions included. No motion ends at the last posture, so a search for it looks at every
// reachable arc. Across N the time per search should grow like the number of arcs.
//
// The searches also run through the former search (former_search.h) on the same arcs, so the
// ratio of 4,000 to 1,000 postures, and now to before, come out of one run.
#include <benchmark/benchmark.h>

#include <map>
#include <random>
#include <sstream>
#include <string>
#include <vector>

#include "bench/kinexmodel/former_search.h"
#include "objects/kinex/model/network.h"

namespace {

std::string PostureName(uint32_t i) { return i == 0 ? "oNeutral" : "oPosture" + std::to_string(i); }

struct Generated {
  Network network;
  std::vector<std::string> postures;
  std::vector<std::string> motions;
  FormerSearch former;  // the same arcs, registered in the same order
};

Generated& Build(int postureCount) {
  static std::map<int, Generated> built;
  auto found = built.find(postureCount);
  if (found != built.end()) return found->second;
  Generated& g = built[postureCount];
  g.network = Network(NodeData("oNeutral"));
  std::mt19937 random(12345);
  std::ostringstream quiet;
  const uint32_t n = uint32_t(postureCount);
  // The last posture has outgoing motions only: nothing leads to it.
  for (uint32_t i = 0; i < n; ++i) g.postures.push_back(PostureName(i));
  for (uint32_t m = 0; m < 10 * n; ++m) {
    uint32_t from = m < n - 2 ? m : random() % n;
    uint32_t to = m < n - 2 ? m + 1 : random() % (n - 1);
    g.motions.push_back("oMotion" + std::to_string(m));
    g.network.RegisterMotion(
        ArcData(g.motions.back().c_str(), g.postures[from].c_str(), g.postures[to].c_str(), {1, 1}),
        quiet);
    uint32_t id = 0, fromID = 0, toID = 0;
    g.network.GetMotionID(g.motions.back().c_str(), id);
    g.network.GetPostureID(g.postures[from].c_str(), fromID);
    g.network.GetPostureID(g.postures[to].c_str(), toID);
    g.former.AddArc(Arc(id, NodeID(fromID), NodeID(toID)));
  }
  return g;
}

NodeID Node(const Network& network, const std::string& name) {
  NodeID node;
  network.FindPosture(name.c_str(), node);
  return node;
}

// Searches from "oNeutral" to every posture in turn.
void BM_SearchPath(benchmark::State& state) {
  const Generated& g = Build(int(state.range(0)));
  std::vector<NodeID> targets;
  for (const std::string& name : g.postures) targets.push_back(Node(g.network, name));
  size_t next = 0;
  int64_t arcs = 0;
  for (auto _ : state) {
    ArcPath path;
    benchmark::DoNotOptimize(g.network.SearchPath(targets[0], targets[next], path));
    arcs += path.length;
    next = (next + 1) % targets.size();
  }
  state.counters["arcs/path"] = benchmark::Counter(double(arcs) / double(state.iterations()));
  state.SetComplexityN(10 * state.range(0));
}
BENCHMARK(BM_SearchPath)
    ->Arg(250)
    ->Arg(1000)
    ->Arg(4000)
    ->Unit(benchmark::kMicrosecond)
    ->Complexity();

// The worst case: a posture that no motion reaches, so the search looks at every reachable arc.
void BM_SearchPathUnreachable(benchmark::State& state) {
  const Generated& g = Build(int(state.range(0)));
  const NodeID from = Node(g.network, g.postures[0]);
  const NodeID to = Node(g.network, g.postures.back());
  for (auto _ : state) {
    ArcPath path;
    benchmark::DoNotOptimize(g.network.SearchPath(from, to, path));
  }
  state.SetComplexityN(10 * state.range(0));
}
BENCHMARK(BM_SearchPathUnreachable)
    ->Arg(250)
    ->Arg(1000)
    ->Arg(4000)
    ->Unit(benchmark::kMicrosecond)
    ->Complexity();

// Both searches, before and now, on the same network: the worst case, then every posture in turn.
// The paths they find are compared once, before the timing.
void SearchBoth(benchmark::State& state, bool former, bool unreachable) {
  Generated& g = Build(int(state.range(0)));
  std::vector<NodeID> targets;
  for (const std::string& name : g.postures) targets.push_back(Node(g.network, name));
  for (const NodeID& target : targets) {
    ArcPath now, before;
    const int found = g.network.SearchPath(targets[0], target, now);
    if (found != g.former.SearchPath(targets[0], target, before) || !(now == before)) {
      state.SkipWithError("the searches disagree");
      return;
    }
  }
  size_t next = unreachable ? targets.size() - 1 : 0;
  for (auto _ : state) {
    ArcPath path;
    benchmark::DoNotOptimize(former ? g.former.SearchPath(targets[0], targets[next], path)
                                    : g.network.SearchPath(targets[0], targets[next], path));
    if (!unreachable) next = (next + 1) % targets.size();
  }
  state.SetComplexityN(10 * state.range(0));
}
void BM_UnreachableBefore(benchmark::State& state) { SearchBoth(state, true, true); }
void BM_UnreachableNow(benchmark::State& state) { SearchBoth(state, false, true); }
void BM_EveryPostureBefore(benchmark::State& state) { SearchBoth(state, true, false); }
void BM_EveryPostureNow(benchmark::State& state) { SearchBoth(state, false, false); }
BENCHMARK(BM_UnreachableBefore)->Arg(1000)->Arg(4000)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_UnreachableNow)->Arg(1000)->Arg(4000)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_EveryPostureBefore)->Arg(1000)->Arg(4000)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_EveryPostureNow)->Arg(1000)->Arg(4000)->Unit(benchmark::kMicrosecond);

// Planning as Kinex drives it: a motion command is queued, NextCommand plans it and hands out the
// first motion; the network is then put back.
void BM_PlanAndFirstStep(benchmark::State& state) {
  const Generated& g = Build(int(state.range(0)));
  Network network = g.network;
  std::ostringstream console;
  size_t next = 0;
  uint8_t block[32] = {};
  for (auto _ : state) {
    const std::string& motion = g.motions[next];
    network.AddMotionCommand(motion.c_str(), MotionCommand::kNormal, SequenceID(next), 1, 0,
                             nullptr);
    int32_t kind = 0;
    ArcData data;
    NodeData posture;
    benchmark::DoNotOptimize(network.NextCommand(kind, data, posture, 32, block, console));
    network.Clear();
    network.SetPostureByName("oNeutral");
    next = (next * 7919 + 1) % g.motions.size();
  }
  state.SetComplexityN(10 * state.range(0));
}
BENCHMARK(BM_PlanAndFirstStep)
    ->Arg(250)
    ->Arg(1000)
    ->Arg(4000)
    ->Unit(benchmark::kMicrosecond)
    ->Complexity();

}  // namespace
