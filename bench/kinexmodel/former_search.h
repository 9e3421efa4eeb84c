// The path search as it was before, kept as the benchmark's baseline: the same answers, but every
// arc of every posture taken went into the queue, each path taken looked up its end posture's list
// (a separate array of whole arcs), and the search ended only when the path to the target was
// taken from the queue.
#pragma once

#include <algorithm>
#include <set>
#include <unordered_map>
#include <utility>
#include <vector>

#include "objects/kinex/model/network_types.h"

class FormerSearch {
 public:
  void AddArc(const Arc& arc) {
    if (!pairs_.insert({arc.From().ID(), arc.To().ID()}).second) return;  // parallel: first only
    const uint32_t toSlot = SlotOf(arc.To());
    std::vector<Step>& steps = steps_[SlotOf(arc.From())];
    auto at =
        std::upper_bound(steps.begin(), steps.end(), arc.To(),
                         [](const NodeID& to, const Step& step) { return to < step.arc.To(); });
    steps.insert(at, Step{arc, toSlot});
  }

  int SearchPath(const NodeID& from, const NodeID& to, ArcPath& path) {
    open_.clear();
    if (from == to) {
      path.Clear();
      return 1;
    }
    auto start = slots_.find(from.ID());
    if (start == slots_.end() || steps_[start->second].empty()) return 0;
    if (expandedIn_.size() < steps_.size()) expandedIn_.resize(steps_.size(), 0);
    ++search_;
    expandedIn_[start->second] = search_;
    for (const Step& step : steps_[start->second]) open_.push_back({step.arc, step.toSlot, -1});
    size_t head = 0;
    while (open_[head].last.To() != to) {
      const uint32_t reached = open_[head].toSlot;
      const int current = static_cast<int>(head++);
      if (expandedIn_[reached] != search_ && !steps_[reached].empty()) {
        expandedIn_[reached] = search_;
        for (const Step& step : steps_[reached]) open_.push_back({step.arc, step.toSlot, current});
      }
      if (head == open_.size()) return 0;
    }
    reversed_.clear();
    for (int i = static_cast<int>(head); i >= 0; i = open_[static_cast<size_t>(i)].parent)
      reversed_.push_back(open_[static_cast<size_t>(i)].last);
    path.Clear();
    for (auto arc = reversed_.rbegin(); arc != reversed_.rend(); ++arc) path.PushBack(*arc);
    return 1;
  }

 private:
  struct Step {
    Arc arc;
    uint32_t toSlot;
  };
  struct OpenPath {
    Arc last;
    uint32_t toSlot;
    int parent;
  };

  uint32_t SlotOf(const NodeID& node) {
    auto [found, added] = slots_.try_emplace(node.ID(), static_cast<uint32_t>(steps_.size()));
    if (added) steps_.emplace_back();
    return found->second;
  }

  std::set<std::pair<uint32_t, uint32_t>> pairs_;
  std::unordered_map<uint32_t, uint32_t> slots_;
  std::vector<std::vector<Step>> steps_;
  std::vector<OpenPath> open_;
  std::vector<uint32_t> expandedIn_;
  uint32_t search_ = 0;
  std::vector<Arc> reversed_;
};
