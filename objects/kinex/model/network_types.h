// Value types of a motion network: a posture (NodeID), a registered motion between two postures
// (Arc), a sequence of motions to run (ArcPath) and where a network stands (NetworkState).
// Ids are the numbers a network's DataBase hands out; names live only in the DataBase.
#pragma once

#include <cstdint>
#include <list>
#include <ostream>

inline constexpr uint32_t kInvalidID = 0xFFFFFFFF;

class NodeID {
 public:
  NodeID() = default;
  explicit NodeID(uint32_t id) : id_(id) {}

  bool operator==(const NodeID& other) const { return id_ == other.id_; }
  // Unsigned order: the invalid id sorts after every valid one.
  bool operator<(const NodeID& other) const { return id_ < other.id_; }

  uint32_t ID() const { return id_; }
  int IsValid() const { return id_ != kInvalidID; }
  void Invalidate() { id_ = kInvalidID; }
  void Print(std::ostream& os) const;

 private:
  uint32_t id_ = kInvalidID;
};

class Arc {
 public:
  Arc() = default;
  Arc(uint32_t id, NodeID from, NodeID to) : id_(id), from_(from), to_(to) {}

  bool operator==(const Arc&) const = default;

  uint32_t& ID() { return id_; }
  const uint32_t& ID() const { return id_; }
  NodeID& From() { return from_; }
  const NodeID& From() const { return from_; }
  NodeID& To() { return to_; }
  const NodeID& To() const { return to_; }
  int IsValid() const { return id_ != kInvalidID; }
  void Invalidate() { *this = Arc(); }
  void Print(std::ostream& os) const;

 private:
  uint32_t id_ = kInvalidID;
  NodeID from_;
  NodeID to_;
};

class ArcPath {
 public:
  ArcPath() = default;
  explicit ArcPath(int32_t length) : length_(length) {}
  explicit ArcPath(const Arc& arc) : length_(1), arcs_{arc} {}

  bool operator==(const ArcPath&) const = default;
  // Paths are ordered by their length alone.
  bool operator<(const ArcPath& other) const { return length_ < other.length_; }

  int32_t Length() const { return length_; }
  int Size() const { return static_cast<int>(arcs_.size()); }
  void PushBack(const Arc& arc);
  int PopFront();
  int PopBack();
  int Front(Arc& arc) const;
  // The end posture of the last arc; an empty path answers the invalid node.
  const NodeID& Destination() const;
  void Clear();
  void Print(std::ostream& os) const;
  int IsValid() const { return length_ != -1; }
  std::list<Arc>& Arcs() { return arcs_; }
  const std::list<Arc>& Arcs() const { return arcs_; }

 private:
  int32_t length_ = 0;
  std::list<Arc> arcs_;
};

class NetworkState {
 public:
  enum Kind : int32_t { kNone = 0, kAtNode = 1, kOnArc = 2 };

  NetworkState() = default;
  explicit NetworkState(const NodeID& node) : kind_(kAtNode), node_(node) {}
  explicit NetworkState(const Arc& arc) : kind_(kOnArc), arc_(arc) {}

  bool operator==(const NetworkState&) const = default;

  // Each setter changes only the field its kind selects; the other keeps its old value.
  void SetNode(const NodeID& node) {
    kind_ = kAtNode;
    node_ = node;
  }
  void SetArc(const Arc& arc) {
    kind_ = kOnArc;
    arc_ = arc;
  }
  void Clear() { *this = NetworkState(); }

  int32_t Kind() const { return kind_; }
  NodeID& Node() { return node_; }
  const NodeID& Node() const { return node_; }
  Arc& CurrentArc() { return arc_; }
  const Arc& CurrentArc() const { return arc_; }
  uint32_t NodeNumber() const { return node_.ID(); }
  uint32_t ArcNumber() const { return arc_.ID(); }
  int IsAtNode() const { return kind_ == kAtNode; }
  int IsOnArc() const { return kind_ == kOnArc; }
  void Print(std::ostream& os) const;

 private:
  int32_t kind_ = kNone;
  NodeID node_;
  Arc arc_;
};
