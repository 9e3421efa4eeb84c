#include "objects/kinex/model/graph.h"

#include <algorithm>

namespace {

// One path of the search: its last arc (by id, and the slot of its end posture) and the path it
// extends (-1 for a path of one arc). Every path taken extends the shortest open path by one arc,
// so the paths, ordered by length with ties in the order they were found, form a plain first-in
// first-out queue.
struct OpenPath {
  uint32_t arcID;
  uint32_t toSlot;
  int parent;
};

struct SearchWork {
  std::vector<OpenPath> open;       // never shrinks during a search; the head marks the first
  std::vector<uint32_t> reachedIn;  // per slot: the search that first reached it
  uint32_t search = 0;              // number of the current search
  uint32_t startSlot = 0;
  std::vector<Arc> reversed;
};

SearchWork& Work() {
  static SearchWork work;
  return work;
}

// The path that ends with `last`, as arcs from the start posture.
int TakePath(SearchWork& work, const std::vector<NodeID>& postureOfSlot, OpenPath last,
             ArcPath& path) {
  work.reversed.clear();
  for (OpenPath step = last;; step = work.open[static_cast<size_t>(step.parent)]) {
    const uint32_t fromSlot =
        step.parent < 0 ? work.startSlot : work.open[static_cast<size_t>(step.parent)].toSlot;
    work.reversed.emplace_back(step.arcID, postureOfSlot[fromSlot], postureOfSlot[step.toSlot]);
    if (step.parent < 0) break;
  }
  path.Clear();
  for (auto arc = work.reversed.rbegin(); arc != work.reversed.rend(); ++arc) path.PushBack(*arc);
  return 1;
}

}  // namespace

void Graph::AddArc(const Arc& arc) {
  arcs_[arc.From()][arc.To()].push_back(arc);
  viewStale_ = true;
}

// Start postures get the slots 0, 1, ... in ascending id, the postures that only end arcs the slots
// after them; the steps of a start posture follow its filed end postures.
void Graph::MakeSearchView() const {
  slots_.clear();
  postureOfSlot_.clear();
  auto slotOf = [this](const NodeID& node) {
    const auto next = static_cast<uint32_t>(postureOfSlot_.size());
    auto [found, added] = slots_.try_emplace(node.ID(), next);
    if (added) postureOfSlot_.push_back(node);
    return found->second;
  };
  for (const auto& [start, ends] : arcs_) slotOf(start);
  firstStep_.assign(1, 0);
  steps_.clear();
  for (const auto& [start, ends] : arcs_) {
    for (const auto& [end, list] : ends) steps_.push_back({list.front().ID(), slotOf(end)});
    firstStep_.push_back(static_cast<uint32_t>(steps_.size()));
  }
  firstStep_.resize(postureOfSlot_.size() + 1, static_cast<uint32_t>(steps_.size()));
  viewStale_ = false;
}

// Breadth-first over postures. Only the first path found to a posture is ever extended, and the
// first path found to the target is the answer, so a path is kept only when it reaches a posture no
// earlier path reached, and the search ends as soon as a path reaches the target: the queue holds
// at most one path per posture, and each arc is looked at once at most.
int Graph::SearchPath(const NodeID& from, const NodeID& to, ArcPath& path) const {
  SearchWork& work = Work();
  work.open.clear();
  if (from == to) {
    path.Clear();
    return 1;
  }
  if (viewStale_) MakeSearchView();
  auto start = slots_.find(from.ID());
  auto target = slots_.find(to.ID());
  if (start == slots_.end() || target == slots_.end()) return 0;

  const size_t slots = postureOfSlot_.size();
  if (work.reachedIn.size() < slots) work.reachedIn.resize(slots, 0);
  if (++work.search == 0) {  // the counter wrapped: forget every earlier search
    std::fill(work.reachedIn.begin(), work.reachedIn.end(), 0);
    work.search = 1;
  }
  work.startSlot = start->second;
  work.reachedIn[work.startSlot] = work.search;

  uint32_t slot = work.startSlot;
  int parent = -1;
  for (size_t head = 0;; ++head) {
    const Step* end = steps_.data() + firstStep_[slot + 1];
    for (const Step* step = steps_.data() + firstStep_[slot]; step != end; ++step) {
      if (step->toSlot == target->second)
        return TakePath(work, postureOfSlot_, {step->arcID, step->toSlot, parent}, path);
      if (work.reachedIn[step->toSlot] == work.search) continue;
      work.reachedIn[step->toSlot] = work.search;
      work.open.push_back({step->arcID, step->toSlot, parent});
    }
    if (head == work.open.size()) return 0;
    slot = work.open[head].toSlot;
    parent = static_cast<int>(head);
  }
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
