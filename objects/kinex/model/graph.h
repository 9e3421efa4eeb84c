// Graph: the registered motions of one network as arcs, filed by start posture, then end posture,
// then registration order. Path search is breadth-first with a fixed choice among equally short
// paths, so the same graph and request always give the same path:
//   - paths of equal length are taken in the order they were found; the paths that extend one path
//     are found in ascending id of their new end posture;
//   - of several motions between the same two postures only the first registered is ever used;
//   - a posture is expanded by the first path that reaches it; later paths to it are dropped.
// The search costs time in proportion to the arcs it looks at, each at most once: it keeps only the
// first path to each posture and stops at the first path that reaches the target. It reads a
// compact view of the filed arcs (one flat array, eight bytes an arc), made again at the first
// search after an arc was added, so even networks of thousands of postures stay in the processor's
// cache.
// The search keeps its work state in one instance shared by every Graph, so it is not reentrant.
#pragma once

#include <map>
#include <ostream>
#include <unordered_map>
#include <vector>

#include "objects/kinex/model/network_types.h"

class Graph {
 public:
  using ArcList = std::vector<Arc>;
  using EndMap = std::map<NodeID, ArcList>;
  using StartMap = std::map<NodeID, EndMap>;

  // Graphs are equal when they file the same arcs in the same order.
  bool operator==(const Graph& other) const { return arcs_ == other.arcs_; }

  // Files the arc under its start and end postures, after any arc already there. No checks.
  void AddArc(const Arc& arc);
  // 1 and the path with the fewest arcs (empty when from equals to), or 0 with the path untouched.
  int SearchPath(const NodeID& from, const NodeID& to, ArcPath& path) const;
  // The path to the motion's start posture followed by the motion. When from already is that
  // posture, the motion is appended to the path as it is, so the caller passes an empty path.
  int SearchPathToMotion(const NodeID& from, const Arc& arc, ArcPath& path) const;
  void Print(std::ostream& os) const;

  const StartMap& Arcs() const { return arcs_; }

 private:
  // The arc the search uses from one posture to another: its id and the slot of its end posture.
  struct Step {
    uint32_t arcID;
    uint32_t toSlot;
  };

  // Makes the search view from arcs_.
  void MakeSearchView() const;

  StartMap arcs_;
  // Search view: every posture named by an arc has a slot; the steps of slot s are
  // steps_[firstStep_[s]] up to steps_[firstStep_[s + 1]], the first arc to each end posture in
  // ascending end-posture order (none for a posture no arc starts at).
  mutable bool viewStale_ = false;
  mutable std::unordered_map<uint32_t, uint32_t> slots_;
  mutable std::vector<NodeID> postureOfSlot_;
  mutable std::vector<uint32_t> firstStep_;
  mutable std::vector<Step> steps_;
};
