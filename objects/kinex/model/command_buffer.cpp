/*
 * Removes, copies and looks up pending commands, answering 0 when the list holds nothing to act
 * on; KeepFront alone answers 1 even then.
 */
#include "objects/kinex/model/command_buffer.h"

int CommandBuffer::PopFront() {
  if (commands_.empty()) return 0;
  commands_.pop_front();
  return 1;
}

int CommandBuffer::Front(MotionCommand& command) const {
  if (commands_.empty()) return 0;
  command = commands_.front();
  return 1;
}

int CommandBuffer::Clear() {
  if (commands_.empty()) return 0;
  commands_.clear();
  return 1;
}

int CommandBuffer::KeepFront() {
  // The size test also covers an empty list, where std::next must not step past the end.
  if (commands_.size() > 1) commands_.erase(std::next(commands_.begin()), commands_.end());
  return 1;
}

int CommandBuffer::SetStopAfterFront() {
  if (commands_.empty()) return 0;
  return commands_.front().SetStopAfter();
}

int CommandBuffer::FindPostureCommand(SequenceID id) const {
  int position = 1;
  for (const MotionCommand& command : commands_) {
    // Commands with another target are skipped but still counted, so a match in third place yields
    // 2.
    if (command.target == MotionCommand::kPosture && command.id_ == id) {
      return position == 1 ? 1 : 2;
    }
    ++position;
  }
  return 0;
}

void CommandBuffer::Print(std::ostream& os) const {
  for (const MotionCommand& command : commands_) command.Print(os);
}
