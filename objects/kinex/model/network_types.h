// Value types of a motion network: a posture (NodeID), a registered motion between two postures
// (Arc), a sequence of motions to run (ArcPath) and where a network stands (NetworkState).
// Ids are the numbers a network's DataBase hands out; names live only in the DataBase.
// All four are plain copyable values whose fields anyone may read and set.
#pragma once

#include <cstdint>
#include <list>
#include <ostream>

inline constexpr uint32_t kInvalidID = 0xFFFFFFFF;

struct NodeID {
  uint32_t id = kInvalidID;

  NodeID() = default;
  explicit NodeID(uint32_t number) : id(number) {}

  bool operator==(const NodeID& other) const { return id == other.id; }
  // Unsigned order: the invalid id sorts after every valid one.
  bool operator<(const NodeID& other) const { return id < other.id; }

  uint32_t ID() const { return id; }
  int IsValid() const { return id != kInvalidID; }
  void Invalidate() { id = kInvalidID; }
  void Print(std::ostream& os) const;
};

struct Arc {
  uint32_t id = kInvalidID;
  NodeID from;
  NodeID to;

  Arc() = default;
  Arc(uint32_t number, NodeID start, NodeID end) : id(number), from(start), to(end) {}

  bool operator==(const Arc&) const = default;

  uint32_t& ID() { return id; }
  const uint32_t& ID() const { return id; }
  NodeID& From() { return from; }
  const NodeID& From() const { return from; }
  NodeID& To() { return to; }
  const NodeID& To() const { return to; }
  int IsValid() const { return id != kInvalidID; }
  void Invalidate() { *this = Arc(); }
  void Print(std::ostream& os) const;
};

// The operations keep length equal to the number of arcs; a path built with a length and no arcs
// keeps the length it was given until an operation changes it.
struct ArcPath {
  int32_t length = 0;
  std::list<Arc> arcs;  // first to run first; each arc's `to` is the next arc's `from`

  ArcPath() = default;
  explicit ArcPath(int32_t pathLength) : length(pathLength) {}
  explicit ArcPath(const Arc& arc) : length(1), arcs{arc} {}

  bool operator==(const ArcPath&) const = default;
  // Paths are ordered by their length alone.
  bool operator<(const ArcPath& other) const { return length < other.length; }

  int Size() const { return static_cast<int>(arcs.size()); }
  void PushBack(const Arc& arc);
  int PopFront();
  int PopBack();
  int Front(Arc& arc) const;
  // The end posture of the last arc; an empty path answers the invalid node.
  const NodeID& Destination() const;
  void Clear();
  void Print(std::ostream& os) const;
  int IsValid() const { return length != -1; }
  std::list<Arc>& Arcs() { return arcs; }
  const std::list<Arc>& Arcs() const { return arcs; }
};

// Only the field that `kind` selects is meaningful; the other keeps whatever it held before.
struct NetworkState {
  enum Kind : int32_t { kNone = 0, kAtNode = 1, kOnArc = 2 };

  int32_t kind = kNone;
  NodeID node;
  Arc arc;

  NetworkState() = default;
  explicit NetworkState(const NodeID& at) : kind(kAtNode), node(at) {}
  explicit NetworkState(const Arc& on) : kind(kOnArc), arc(on) {}

  bool operator==(const NetworkState&) const = default;

  // Each setter changes only the field its kind selects; the other keeps its old value.
  void SetNode(const NodeID& at) {
    kind = kAtNode;
    node = at;
  }
  void SetArc(const Arc& on) {
    kind = kOnArc;
    arc = on;
  }
  void Clear() { *this = NetworkState(); }

  int32_t Kind() const { return kind; }
  NodeID& Node() { return node; }
  const NodeID& Node() const { return node; }
  Arc& CurrentArc() { return arc; }
  const Arc& CurrentArc() const { return arc; }
  uint32_t NodeNumber() const { return node.id; }
  uint32_t ArcNumber() const { return arc.id; }
  int IsAtNode() const { return kind == kAtNode; }
  int IsOnArc() const { return kind == kOnArc; }
  void Print(std::ostream& os) const;
};
