// CommandBuffer: a network's pending commands, front first; the front one is being planned or run.
// The buffer owns copies of its commands and has no size limit of its own.
#pragma once

#include <list>
#include <ostream>

#include "objects/kinex/model/motion_command.h"

class CommandBuffer {
 public:
  bool operator==(const CommandBuffer&) const = default;

  void PushFront(const MotionCommand& command) { commands_.push_front(command); }
  void PushFront(int32_t kind, SequenceID id) { commands_.emplace_front(kind, id); }
  void PushFront(const NodeID& node, int32_t kind, SequenceID id, int32_t clientID) {
    commands_.emplace_front(node, kind, id, clientID);
  }
  void PushBack(const MotionCommand& command) { commands_.push_back(command); }
  void PushBack(int32_t kind, SequenceID id) { commands_.emplace_back(kind, id); }
  void PushBack(const NodeID& node, int32_t kind, SequenceID id, int32_t clientID) {
    commands_.emplace_back(node, kind, id, clientID);
  }
  void PushBack(const Arc& arc, int32_t kind, SequenceID id, int32_t clientID, int blockLength,
                const void* block) {
    commands_.emplace_back(arc, kind, id, clientID, blockLength, block);
  }
  void PushBack(const NodeID& node, const Arc& arc, int32_t kind, SequenceID id, int32_t clientID) {
    commands_.emplace_back(node, arc, kind, id, clientID);
  }

  int PopFront();
  int Front(MotionCommand& command) const;
  int Size() const { return static_cast<int>(commands_.size()); }
  int NotEmpty() const { return commands_.empty() ? 0 : 1; }
  int Clear();
  int KeepFront();
  int SetStopAfterFront();
  // 1 when the first posture command with this id is the front, 2 when it is later, 0 when none.
  int FindPostureCommand(SequenceID id) const;
  void Print(std::ostream& os) const;

  std::list<MotionCommand>& Commands() { return commands_; }
  const std::list<MotionCommand>& Commands() const { return commands_; }

 private:
  std::list<MotionCommand> commands_;
};
