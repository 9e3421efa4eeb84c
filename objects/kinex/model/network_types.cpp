#include "objects/kinex/model/network_types.h"

void NodeID::Print(std::ostream& os) const { os << '\t' << id_ << '\n'; }

void Arc::Print(std::ostream& os) const {
  os << '\t' << id_ << ": " << from_.ID() << " -> " << to_.ID() << '\n';
}

void ArcPath::PushBack(const Arc& arc) {
  arcs_.push_back(arc);
  ++length_;
}

int ArcPath::PopFront() {
  if (arcs_.empty()) return 0;
  arcs_.pop_front();
  --length_;
  return 1;
}

int ArcPath::PopBack() {
  if (arcs_.empty()) return 0;
  arcs_.pop_back();
  --length_;
  return 1;
}

int ArcPath::Front(Arc& arc) const {
  if (arcs_.empty()) return 0;
  arc = arcs_.front();
  return 1;
}

const NodeID& ArcPath::Destination() const {
  static const NodeID none;
  return arcs_.empty() ? none : arcs_.back().To();
}

void ArcPath::Clear() {
  arcs_.clear();
  length_ = 0;
}

void ArcPath::Print(std::ostream& os) const {
  for (const Arc& arc : arcs_) arc.Print(os);
}

void NetworkState::Print(std::ostream& os) const {
  if (kind_ == kAtNode) {
    os << "\tnode(" << node_.ID() << ")\n";
  } else if (kind_ == kOnArc) {
    os << "\tarc(" << arc_.ID() << ")\n";
  } else {
    os << '\n';
  }
}
