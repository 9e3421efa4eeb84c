/*
 * Prints postures, arcs, paths and states by number, and edits paths so that the length field
 * moves in step with the list of arcs.
 */
#include "objects/kinex/model/network_types.h"

void NodeID::Print(std::ostream& os) const { os << '\t' << id << '\n'; }

void Arc::Print(std::ostream& os) const {
  os << '\t' << id << ": " << from.id << " -> " << to.id << '\n';
}

void ArcPath::PushBack(const Arc& arc) {
  arcs.push_back(arc);
  ++length;
}

int ArcPath::PopFront() {
  // Returning here keeps length from dropping below zero.
  if (arcs.empty()) return 0;
  arcs.pop_front();
  --length;
  return 1;
}

int ArcPath::PopBack() {
  if (arcs.empty()) return 0;
  arcs.pop_back();
  --length;
  return 1;
}

int ArcPath::Front(Arc& arc) const {
  if (arcs.empty()) return 0;
  arc = arcs.front();
  return 1;
}

const NodeID& ArcPath::Destination() const {
  // Static, so the returned reference stays valid after the call; its id is kInvalidID.
  static const NodeID none;
  return arcs.empty() ? none : arcs.back().to;
}

void ArcPath::Clear() {
  arcs.clear();
  length = 0;
}

void ArcPath::Print(std::ostream& os) const {
  for (const Arc& arc : arcs) arc.Print(os);
}

void NetworkState::Print(std::ostream& os) const {
  if (kind == kAtNode) {
    os << "\tnode(" << node.id << ")\n";
  } else if (kind == kOnArc) {
    os << "\tarc(" << arc.id << ")\n";
  } else {
    // A state of kind kNone prints as an empty line.
    os << '\n';
  }
}
