// Graph: the registered motions of one network as arcs, filed by start posture, then end posture,
// then registration order. Path search is breadth-first with a fixed choice among equally short
// paths, so the same graph and request always give the same path:
//   - paths of equal length are taken in the order they were found; the paths that extend one path
//     are found in ascending id of their new end posture;
//   - of several motions between the same two postures only the first registered is ever used;
//   - a posture is expanded by the first path that reaches it; later paths to it are dropped.
// The search costs time in proportion to the arcs it looks at, not to arcs times postures.
// It keeps its work state in one instance shared by every Graph, so it is not reentrant.
#pragma once

#include <map>
#include <ostream>
#include <vector>

#include "objects/kinex/model/network_types.h"

class Graph {
 public:
  using ArcList = std::vector<Arc>;
  using EndMap = std::map<NodeID, ArcList>;
  using StartMap = std::map<NodeID, EndMap>;

  bool operator==(const Graph&) const = default;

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
  StartMap arcs_;
};
