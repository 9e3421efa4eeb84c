// DataBase: turns the names of a network's postures and motions into the numbers its graph works
// with, and keeps what the engines registered about each. Postures and motions are numbered
// separately, 0, 1, 2, ... in order of first registration; names compare exactly, byte by byte.
#pragma once

#include <cstdint>
#include <ostream>

#include "objects/kinex/model/data_base_records.h"
#include "objects/kinex/model/named_table.h"
#include "objects/kinex/model/network_types.h"

class NodeTable : public NamedTable<NodeData> {
 public:
  using NamedTable::Add;
  using NamedTable::Exists;

  uint32_t Add(const char* name, const int32_t* params);
  int GetParams(const char* name, int32_t (&params)[3]) const;
  int Exists(const NodeID& node) const { return Exists(node.ID()); }
};

class ArcTable : public NamedTable<ArcData> {
 public:
  using NamedTable::Exists;
  using NamedTable::GetData;

  int GetData(const char* name, ArcData& out) const;
  int Exists(const Arc& arc) const { return Exists(arc.ID()); }
};

class DataBase {
 public:
  bool operator==(const DataBase&) const = default;

  NodeID AddPosture(const NodeData& posture);
  // Registers the motion, then its start posture, then its end posture. A motion name registered
  // again with the same postures keeps everything of its first registration. Registered again
  // with other postures it is refused: the arc would carry the first registration's number between
  // postures that motion does not join, and a network could never step over it. A refused
  // registration stores nothing and yields an invalid arc.
  Arc AddMotion(const ArcData& motion);

  int FindPosture(const char* name, NodeID& node) const;
  int FindMotion(const char* name, Arc& arc) const;
  int GetPostureName(uint32_t id, ModelName& name) const { return nodes_.GetName(id, name); }
  int GetMotionName(uint32_t id, ModelName& name) const { return arcs_.GetName(id, name); }
  void GetPostureData(uint32_t id, NodeData& out) const { nodes_.GetData(id, out); }
  void GetMotionData(uint32_t id, ArcData& out) const { arcs_.GetData(id, out); }
  int GetMotionData(const char* name, ArcData& out) const { return arcs_.GetData(name, out); }
  int GetPostureID(const char* name, uint32_t& id) const { return nodes_.GetID(name, id); }
  int GetMotionID(const char* name, uint32_t& id) const { return arcs_.GetID(name, id); }
  int GetPostureParams(const char* name, int32_t (&params)[3]) const {
    return nodes_.GetParams(name, params);
  }
  int PostureExists(const char* name) const { return nodes_.Contains(name); }
  int PostureExists(uint32_t id) const { return nodes_.Exists(id); }
  int PostureExists(const NodeID& node) const { return nodes_.Exists(node); }
  int MotionExists(const char* name) const { return arcs_.Contains(name); }
  int MotionExists(const Arc& arc) const { return arcs_.Exists(arc); }
  int PostureCount() const { return nodes_.Size(); }
  int MotionCount() const { return arcs_.Size(); }
  void Print(std::ostream& os) const;

  NodeTable& Postures() { return nodes_; }
  ArcTable& Motions() { return arcs_; }

 private:
  NodeTable nodes_;
  ArcTable arcs_;
};
