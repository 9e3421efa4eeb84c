#include "objects/kinex/model/graph.h"

#include <algorithm>

namespace {

// One open path of the search: its last step and the open path it extends (-1 for the first arc).
// Every path taken extends the shortest open path by one arc, so the open paths, ordered by length
// with ties in insertion order, form a plain first-in first-out queue.
struct OpenPath {
  Arc last;
  uint32_t toSlot;
  int parent;
};

struct SearchWork {
  std::vector<OpenPath> open;        // never shrinks during a search; the head marks the first
  std::vector<uint32_t> expandedIn;  // per slot: the search that expanded it
  uint32_t search = 0;               // number of the current search
  std::vector<Arc> reversed;
};

SearchWork& Work() {
  static SearchWork work;
  return work;
}

}  // namespace

uint32_t Graph::SlotOf(const NodeID& node) {
  auto [found, added] = slots_.try_emplace(node.ID(), uint32_t(steps_.size()));
  if (added) steps_.emplace_back();
  return found->second;
}

void Graph::AddArc(const Arc& arc) {
  ArcList& list = arcs_[arc.From()][arc.To()];
  list.push_back(arc);
  if (list.size() > 1) return;  // a parallel arc: the search keeps using the first
  const uint32_t toSlot = SlotOf(arc.To());
  std::vector<Step>& steps = steps_[SlotOf(arc.From())];
  auto at = std::upper_bound(steps.begin(), steps.end(), arc.To(),
                             [](const NodeID& to, const Step& step) { return to < step.arc.To(); });
  steps.insert(at, Step{arc, toSlot});
}

int Graph::SearchPath(const NodeID& from, const NodeID& to, ArcPath& path) const {
  SearchWork& work = Work();
  work.open.clear();
  if (from == to) {
    path.Clear();
    return 1;
  }
  auto start = slots_.find(from.ID());
  if (start == slots_.end() || steps_[start->second].empty()) return 0;

  if (work.expandedIn.size() < steps_.size()) work.expandedIn.resize(steps_.size(), 0);
  if (++work.search == 0) {  // the counter wrapped: forget every earlier search
    std::fill(work.expandedIn.begin(), work.expandedIn.end(), 0);
    work.search = 1;
  }
  work.expandedIn[start->second] = work.search;
  for (const Step& step : steps_[start->second]) work.open.push_back({step.arc, step.toSlot, -1});

  size_t head = 0;
  while (work.open[head].last.To() != to) {
    const uint32_t reached = work.open[head].toSlot;
    const int current = static_cast<int>(head++);
    if (work.expandedIn[reached] != work.search && !steps_[reached].empty()) {
      work.expandedIn[reached] = work.search;
      for (const Step& step : steps_[reached]) work.open.push_back({step.arc, step.toSlot, current});
    }
    if (head == work.open.size()) return 0;
  }

  work.reversed.clear();
  for (int i = static_cast<int>(head); i >= 0; i = work.open[i].parent) {
    work.reversed.push_back(work.open[i].last);
  }
  path.Clear();
  for (auto arc = work.reversed.rbegin(); arc != work.reversed.rend(); ++arc) path.PushBack(*arc);
  return 1;
}

int Graph::SearchPathToMotion(const NodeID& from, const Arc& arc, ArcPath& path) const {
  if (from != arc.From() && !SearchPath(from, arc.From(), path)) return 0;
  path.PushBack(arc);
  return 1;
}

void Graph::Print(std::ostream& os) const {
  for (const auto& [start, ends] : arcs_) {
    for (const auto& [end, list] : ends) {
      for (const Arc& arc : list) arc.Print(os);
    }
  }
}
