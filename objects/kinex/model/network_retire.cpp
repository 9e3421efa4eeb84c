// Retired motions: the motions of an engine that left. They stay named in the data base, so old
// commands and results still print, but no path uses them and no command plans one.
#include "objects/kinex/model/network.h"

int Network::RetireEngine(const OServiceEntry& engine) {
  int retired = 0;
  for (uint32_t id = 0; id < static_cast<uint32_t>(dataBase_.MotionCount()); ++id) {
    ArcData motion;
    dataBase_.GetMotionData(id, motion);
    if (motion.EngineEntry() == engine && retired_.insert(id).second) ++retired;
  }
  if (retired == 0) return 0;
  Graph kept;
  for (const auto& [from, ends] : graph_.Arcs()) {
    for (const auto& [to, arcs] : ends) {
      for (const Arc& arc : arcs) {
        if (!IsRetired(arc.ID())) kept.AddArc(arc);
      }
    }
  }
  graph_ = kept;
  return retired;
}

int Network::PathUsesRetired() const {
  for (const Arc& arc : arcPath_.Arcs()) {
    if (IsRetired(arc.ID())) return 1;
  }
  return state_.IsOnArc() && IsRetired(state_.ArcNumber()) ? 1 : 0;
}
