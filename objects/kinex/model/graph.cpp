#include "objects/kinex/model/graph.h"

#include <unordered_set>

namespace {

// One open path of the search: its last arc and the open path it extends (-1 for the first arc).
// Every path taken extends the shortest open path by one arc, so the open paths, ordered by length
// with ties in insertion order, form a plain first-in first-out queue.
struct OpenPath {
  Arc last;
  int parent;
};

struct SearchWork {
  std::vector<OpenPath> open;  // never shrinks during a search; `head` marks the first open path
  std::unordered_set<uint32_t> expanded;
  std::vector<Arc> reversed;
};

SearchWork& Work() {
  static SearchWork work;
  return work;
}

}  // namespace

void Graph::AddArc(const Arc& arc) { arcs_[arc.From()][arc.To()].push_back(arc); }

int Graph::SearchPath(const NodeID& from, const NodeID& to, ArcPath& path) const {
  SearchWork& work = Work();
  work.open.clear();
  work.expanded.clear();
  if (from == to) {
    path.Clear();
    return 1;
  }
  auto start = arcs_.find(from);
  if (start == arcs_.end()) return 0;

  work.expanded.insert(from.ID());
  for (const auto& [end, list] : start->second) work.open.push_back({list.front(), -1});

  size_t head = 0;
  while (work.open[head].last.To() != to) {
    const NodeID reached = work.open[head].last.To();
    const int current = static_cast<int>(head++);
    if (!work.expanded.contains(reached.ID())) {
      auto next = arcs_.find(reached);
      if (next != arcs_.end()) {
        work.expanded.insert(reached.ID());
        for (const auto& [end, list] : next->second) work.open.push_back({list.front(), current});
      }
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
