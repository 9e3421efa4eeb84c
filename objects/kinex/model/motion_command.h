// MotionCommand: one entry of a network's to-do list. Bring the network to a posture, run a motion,
// or hold the network (dummy, emergency stop). Kinex creates commands; the network plans and runs
// the front one and removes it when its path is done.
#pragma once

#include <cstdint>
#include <ostream>

#include "objects/kinex/model/network_types.h"
#include "objects/kinex/model/sequence_id.h"

inline constexpr int kBlockSize = 32;

// A plain copyable value: its fields, in this order, are the command.
struct MotionCommand {
  enum Target : int32_t { kNoTarget = 0, kPosture = 1, kMotion = 2 };
  enum Kind : int32_t {
    kNormal = 0,       // a client's command
    kDummy = 1,        // holds a part network while a whole-body command waits or runs
    kEStop = 2,        // emergency stop
    kInterpolate = 3,  // brings a network to a base posture
    kRepeat = 4,       // runs the looping motion of the current posture again
  };

  int32_t target = kNoTarget;
  int32_t kind = kNormal;
  bool stopAfter = false;  // end the command when its running arc ends
  NodeID node;             // the target posture when target is kPosture
  // The target motion when target is kMotion; with kPosture, the motion that starts at the target.
  Arc arc;
  SequenceID id_ = kNoSequenceID;  // sequence id from Kinex's one counter
  int32_t clientID = -1;           // the client's command id; -1 for Kinex's own commands
  uint8_t block[kBlockSize] = {};  // the client's custom block of a motion command

  MotionCommand() = default;
  explicit MotionCommand(const NodeID& posture);
  MotionCommand(int32_t commandKind, SequenceID id);
  MotionCommand(const NodeID& posture, int32_t commandKind, SequenceID id, int32_t client = -1);
  MotionCommand(const Arc& motion, int32_t commandKind, SequenceID id, int32_t client,
                int blockLength, const void* bytes);
  // A posture command that also records the motion starting at that posture.
  MotionCommand(const NodeID& posture, const Arc& motion, int32_t commandKind, SequenceID id,
                int32_t client);

  bool operator==(const MotionCommand&) const = default;

  int SetBlock(int length, const void* bytes);
  int GetBlock(int length, void* out) const;
  void ClearBlock();
  int HasBlock() const;
  void SetTarget(const NodeID& posture);
  void SetTarget(const Arc& motion);
  int SetStopAfter();
  int IsDummy() const { return kind == kDummy; }
  int IsInterpolate() const { return kind == kInterpolate; }
  int SameID(const MotionCommand& other) const { return id_ == other.id_; }
  void Print(std::ostream& os) const;
};
