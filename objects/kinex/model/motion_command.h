// MotionCommand: one entry of a network's to-do list. Bring the network to a posture, run a motion,
// or hold the network (dummy, emergency stop). Kinex creates commands; the network plans and runs
// the front one and removes it when its path is done.
#pragma once

#include <cstdint>
#include <ostream>

#include "objects/kinex/model/network_types.h"
#include "objects/kinex/model/sequence_id.h"

inline constexpr int kBlockSize = 32;

class MotionCommand {
 public:
  enum Target : int32_t { kNoTarget = 0, kPosture = 1, kMotion = 2 };
  enum Kind : int32_t {
    kNormal = 0,       // a client's command
    kDummy = 1,        // holds a part network while a whole-body command waits or runs
    kEStop = 2,        // emergency stop
    kInterpolate = 3,  // brings a network to a base posture
    kRepeat = 4,       // runs the looping motion of the current posture again
  };

  MotionCommand() = default;
  explicit MotionCommand(const NodeID& node);
  MotionCommand(int32_t kind, SequenceID id);
  MotionCommand(const NodeID& node, int32_t kind, SequenceID id, int32_t clientID = -1);
  MotionCommand(const Arc& arc, int32_t kind, SequenceID id, int32_t clientID, int blockLength,
                const void* block);
  // A posture command that also records the motion starting at that posture.
  MotionCommand(const NodeID& node, const Arc& arc, int32_t kind, SequenceID id, int32_t clientID);

  bool operator==(const MotionCommand&) const = default;

  int SetBlock(int length, const void* bytes);
  int GetBlock(int length, void* out) const;
  void ClearBlock();
  int HasBlock() const;
  void SetTarget(const NodeID& node);
  void SetTarget(const Arc& arc);
  int SetStopAfter();

  int32_t TargetKind() const { return target_; }
  int32_t Kind() const { return kind_; }
  bool StopAfter() const { return stopAfter_; }
  SequenceID ID() const { return id_; }
  int32_t ClientID() const { return clientID_; }
  uint32_t NodeNumber() const { return node_.ID(); }
  uint32_t ArcNumber() const { return arc_.ID(); }
  NodeID& Node() { return node_; }
  const NodeID& Node() const { return node_; }
  Arc& TargetArc() { return arc_; }
  const Arc& TargetArc() const { return arc_; }
  const uint8_t* Block() const { return block_; }
  int IsDummy() const { return kind_ == kDummy; }
  int IsInterpolate() const { return kind_ == kInterpolate; }
  int SameID(const MotionCommand& other) const { return id_ == other.id_; }
  void Print(std::ostream& os) const;

 private:
  int32_t target_ = kNoTarget;
  int32_t kind_ = kNormal;
  bool stopAfter_ = false;
  NodeID node_;
  Arc arc_;
  SequenceID id_ = kNoSequenceID;
  int32_t clientID_ = -1;
  uint8_t block_[kBlockSize] = {};
};
