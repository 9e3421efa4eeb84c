#include "objects/kinex/model/motion_command.h"

#include <cstring>

MotionCommand::MotionCommand(const NodeID& node) : target_(kPosture), node_(node) {}

MotionCommand::MotionCommand(int32_t kind, SequenceID id) : kind_(kind), id_(id) {}

MotionCommand::MotionCommand(const NodeID& node, int32_t kind, SequenceID id, int32_t clientID)
    : target_(kPosture), kind_(kind), node_(node), id_(id), clientID_(clientID) {}

MotionCommand::MotionCommand(const Arc& arc, int32_t kind, SequenceID id, int32_t clientID,
                             int blockLength, const void* block)
    : target_(kMotion), kind_(kind), arc_(arc), id_(id), clientID_(clientID) {
  SetBlock(blockLength, block);
}

MotionCommand::MotionCommand(const NodeID& node, const Arc& arc, int32_t kind, SequenceID id,
                             int32_t clientID)
    : target_(kPosture), kind_(kind), node_(node), arc_(arc), id_(id), clientID_(clientID) {}

int MotionCommand::SetBlock(int length, const void* bytes) {
  if (length > kBlockSize) return 0;
  ClearBlock();
  if (length > 0 && bytes != nullptr) std::memcpy(block_, bytes, static_cast<size_t>(length));
  return 1;
}

int MotionCommand::GetBlock(int length, void* out) const {
  if (length != kBlockSize) return 0;
  std::memcpy(out, block_, kBlockSize);
  return 1;
}

void MotionCommand::ClearBlock() { std::memset(block_, 0, sizeof block_); }

int MotionCommand::HasBlock() const {
  for (uint8_t byte : block_) {
    if (byte != 0) return 1;
  }
  return 0;
}

void MotionCommand::SetTarget(const NodeID& node) {
  target_ = kPosture;
  node_ = node;
}

void MotionCommand::SetTarget(const Arc& arc) {
  target_ = kMotion;
  arc_ = arc;
}

int MotionCommand::SetStopAfter() {
  stopAfter_ = true;
  return 1;
}

void MotionCommand::Print(std::ostream& os) const {
  os << "\tid_ = ";
  PrintSequenceID(os, id_);
  os << ' ';
  if (target_ == kPosture) os << "node " << node_.ID() << ' ';
  if (target_ == kMotion) os << "arc  " << arc_.ID() << ' ';
  switch (kind_) {
    case kNormal: os << "normal "; break;
    case kDummy: os << "dummy "; break;
    case kEStop: os << "estop "; break;
    case kInterpolate: os << "interpolate "; break;
    case kRepeat: os << "estop "; break;  // repeat commands have always shown as estop here
    default: break;
  }
  if (stopAfter_) os << "-> stop ";
  os << '\n';
}
