/*
 * Fills and queries the two name tables. AddMotion files a motion together with both its postures,
 * so FindMotion can later rebuild the arc from the posture names in the motion's record. Lookups
 * answer 0 for an unknown name and leave the caller's output as it was.
 */
#include "objects/kinex/model/data_base.h"

#include <cstring>

uint32_t NodeTable::Add(const char* name, const int32_t* params) {
  NodeData record(name);
  record.SetParams(params[0], params[1], params[2]);
  return Add(record);
}

int NodeTable::GetParams(const char* name, int32_t (&params)[3]) const {
  const NodeData* record = Find(name);
  if (record == nullptr) return 0;
  std::memcpy(params, record->Params(), sizeof params);
  return 1;
}

int ArcTable::GetData(const char* name, ArcData& out) const {
  const ArcData* record = Find(name);
  if (record == nullptr) return 0;
  out = *record;
  return 1;
}

NodeID DataBase::AddPosture(const NodeData& posture) { return NodeID(nodes_.Add(posture)); }

Arc DataBase::AddMotion(const ArcData& motion) {
  ArcData known;
  // Tested before anything is added, so that a refused motion leaves no new postures behind.
  if (arcs_.GetData(motion.Name(), known) &&
      (ModelNameKey(known.From()) != ModelNameKey(motion.From()) ||
       ModelNameKey(known.To()) != ModelNameKey(motion.To()))) {
    return Arc();
  }
  uint32_t id = arcs_.Add(motion);
  // The start posture is added first: in an empty DataBase, a motion between two different
  // postures numbers them 0 and 1.
  NodeID from(nodes_.Add(motion.From(), motion.FromParams()));
  NodeID to(nodes_.Add(motion.To(), motion.ToParams()));
  return Arc(id, from, to);
}

int DataBase::FindPosture(const char* name, NodeID& node) const {
  uint32_t id = kInvalidID;
  if (!nodes_.GetID(name, id)) return 0;
  node = NodeID(id);
  return 1;
}

int DataBase::FindMotion(const char* name, Arc& arc) const {
  ArcData record;
  if (!arcs_.GetData(name, record)) return 0;
  NodeID from;
  NodeID to;
  FindPosture(record.From(), from);
  FindPosture(record.To(), to);
  arc = Arc(record.ID(), from, to);
  return 1;
}

void DataBase::Print(std::ostream& os) const {
  nodes_.Print(os);
  arcs_.Print(os);
}
