/*
 * Builds the entries of a network's to-do list, edits their target and block, and prints them. The
 * target a constructor or SetTarget sets tells Network::PlanCommand whether node or arc is the
 * goal; a command given only a kind and an id keeps kNoTarget. SetBlock stores a client's bytes,
 * which Network::NextCommand reads back through GetBlock for the last arc of a motion command.
 */
#include "objects/kinex/model/motion_command.h"

#include <cstring>

MotionCommand::MotionCommand(const NodeID& posture) : target(kPosture), node(posture) {}

MotionCommand::MotionCommand(int32_t commandKind, SequenceID id) : kind(commandKind), id_(id) {}

MotionCommand::MotionCommand(const NodeID& posture, int32_t commandKind, SequenceID id,
                             int32_t client)
    : target(kPosture), kind(commandKind), node(posture), id_(id), clientID(client) {}

MotionCommand::MotionCommand(const Arc& motion, int32_t commandKind, SequenceID id, int32_t client,
                             int blockLength, const void* bytes)
    : target(kMotion), kind(commandKind), arc(motion), id_(id), clientID(client) {
  // The result is not passed on: a length above 32 leaves the block all zero.
  SetBlock(blockLength, bytes);
}

MotionCommand::MotionCommand(const NodeID& posture, const Arc& motion, int32_t commandKind,
                             SequenceID id, int32_t client)
    : target(kPosture), kind(commandKind), node(posture), arc(motion), id_(id), clientID(client) {}

int MotionCommand::SetBlock(int length, const void* bytes) {
  if (length > kBlockSize) return 0;
  // Clearing first zero-fills the tail: with length 8, bytes 8 to 31 are 0.
  ClearBlock();
  if (length > 0 && bytes != nullptr) std::memcpy(block, bytes, static_cast<size_t>(length));
  return 1;
}

int MotionCommand::GetBlock(int length, void* out) const {
  // Only the full size is served; on 0, out is untouched.
  if (length != kBlockSize) return 0;
  std::memcpy(out, block, kBlockSize);
  return 1;
}

void MotionCommand::ClearBlock() { std::memset(block, 0, sizeof block); }

// A block the client filled with zeros counts as no block.
int MotionCommand::HasBlock() const {
  for (uint8_t byte : block) {
    if (byte != 0) return 1;
  }
  return 0;
}

// Only target and node change; arc keeps its old value, which operator== still compares.
void MotionCommand::SetTarget(const NodeID& posture) {
  target = kPosture;
  node = posture;
}

void MotionCommand::SetTarget(const Arc& motion) {
  target = kMotion;
  arc = motion;
}

int MotionCommand::SetStopAfter() {
  stopAfter = true;
  return 1;
}

void MotionCommand::Print(std::ostream& os) const {
  os << "\tid_ = ";
  PrintSequenceID(os, id_);
  os << ' ';
  if (target == kPosture) os << "node " << node.id << ' ';
  if (target == kMotion) os << "arc  " << arc.id << ' ';
  switch (kind) {
    case kNormal: os << "normal "; break;
    case kDummy: os << "dummy "; break;
    case kEStop: os << "estop "; break;
    case kInterpolate: os << "interpolate "; break;
    case kRepeat: os << "estop "; break;  // repeat commands have always shown as estop here
    default: break;
  }
  if (stopAfter) os << "-> stop ";
  os << '\n';
}
