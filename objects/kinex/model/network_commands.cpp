// Network command editing and queries: what Kinex does to a network's buffer directly. None of
// these plan, move or change state_ or arcPath_ unless their name says so.
#include "objects/kinex/model/network.h"

namespace {

// Kinds other than these two, interpolate and repeat included, count as normal in HasNormalCommand
// and CollectNormalIDs.
bool IsHoldKind(int32_t kind) {
  return kind == MotionCommand::kDummy || kind == MotionCommand::kEStop;
}

}  // namespace

int Network::AddPostureCommand(const char* posture, int32_t kind, SequenceID id, int32_t clientID) {
  NodeID node;
  if (!dataBase_.FindPosture(posture, node)) return 0;
  commandBuffer_.PushBack(node, kind, id, clientID);
  return 1;
}

// Both names must be known, or nothing is added. The given kind is ignored, and planning leads
// only to the posture, since the command's target is not the motion.
int Network::AddStartPostureCommand(const char* posture, const char* motion, int32_t /*kind*/,
                                    SequenceID id, int32_t clientID) {
  NodeID node;
  Arc arc;
  if (!dataBase_.FindPosture(posture, node) || !dataBase_.FindMotion(motion, arc)) return 0;
  commandBuffer_.PushBack(node, arc, MotionCommand::kNormal, id, clientID);
  return 1;
}

int Network::AddMotionCommand(const char* motion, int32_t kind, SequenceID id, int32_t clientID,
                              int blockLength, const void* block) {
  Arc arc;
  // This lookup does not consult retired_, so a retired motion can still be queued; PlanCommand
  // then finds no path for it.
  if (!dataBase_.FindMotion(motion, arc)) return 0;
  commandBuffer_.PushBack(arc, kind, id, clientID, blockLength, block);
  return 1;
}

// Puts the command ahead of the present front but leaves arcPath_ alone. While arcs remain there,
// PlanCommand makes no plan for the new front.
int Network::AddFrontPostureCommand(const NodeID& node, int32_t kind, SequenceID id,
                                    int32_t clientID) {
  if (!dataBase_.PostureExists(node)) return 0;
  commandBuffer_.PushFront(node, kind, id, clientID);
  return 1;
}

// Removes a dummy only from the front: a matching one further back stays and the answer is 0.
// RemoveDummies reaches every position.
int Network::PopDummy(SequenceID id) {
  if (!commandBuffer_.NotEmpty()) return 0;
  const MotionCommand& front = commandBuffer_.Commands().front();
  if (!front.IsDummy() || front.id_ != id) return 0;
  return commandBuffer_.PopFront();
}

// Kind and id must both match. Here kNoSequenceID is compared like any other id, not taken as a
// wildcard as in CountCommands. Removing the front this way does not clear its path.
void Network::RemoveCommands(int32_t kind, SequenceID id) {
  commandBuffer_.Commands().remove_if(
      [&](const MotionCommand& command) { return command.kind == kind && command.id_ == id; });
}

void Network::Clear() {
  ClearCommands();
  ClearPath();
}

int Network::GetCurrentPosture(NodeID& node) const {
  // While a motion runs, state_ still holds the posture it left, so the kind is tested first; on
  // 0, node is not written.
  if (!state_.IsAtNode() || !dataBase_.PostureExists(state_.Node())) return 0;
  node = state_.Node();
  return 1;
}

int Network::GetCurrentPostureName(ModelName& name) const {
  if (!state_.IsAtNode()) return 0;
  return dataBase_.GetPostureName(state_.NodeNumber(), name);
}

int Network::CountKind(int32_t kind) const {
  int count = 0;
  for (const MotionCommand& command : commandBuffer_.Commands()) {
    if (command.kind == kind) ++count;
  }
  return count;
}

int Network::CountCommands(int32_t kind, SequenceID id) const {
  int count = 0;
  for (const MotionCommand& command : commandBuffer_.Commands()) {
    // With ids 5, 5 and 7 of one kind, id 5 counts 2 and kNoSequenceID counts 3.
    if (command.kind == kind && (id == kNoSequenceID || command.id_ == id)) ++count;
  }
  return count;
}

int Network::HasDummy(SequenceID id) const {
  for (const MotionCommand& command : commandBuffer_.Commands()) {
    if (command.IsDummy() && command.id_ == id) return 1;
  }
  return 0;
}

int Network::HasNormalCommand(SequenceID id) const {
  for (const MotionCommand& command : commandBuffer_.Commands()) {
    if (!IsHoldKind(command.kind) && command.id_ == id) return 1;
  }
  return 0;
}

// Writes ids in buffer order, duplicates included, and stops at maximum: ids 5, 7 and 9 with
// maximum 2 give 5 and 7 and return 2. The array needs room for maximum entries, and a full result
// does not tell whether more are waiting.
int Network::CollectIDs(int32_t kind, int maximum, SequenceID* ids) const {
  int count = 0;
  for (const MotionCommand& command : commandBuffer_.Commands()) {
    if (count >= maximum) break;
    if (command.kind == kind) ids[count++] = command.id_;
  }
  return count;
}

int Network::CollectNormalIDs(int maximum, SequenceID* ids) const {
  int count = 0;
  for (const MotionCommand& command : commandBuffer_.Commands()) {
    if (count >= maximum) break;
    if (!IsHoldKind(command.kind)) ids[count++] = command.id_;
  }
  return count;
}

int Network::GetMotionStartPosture(const char* motion, ModelName& posture) const {
  ArcData record;
  if (!dataBase_.GetMotionData(motion, record)) {
    // Emptied so that a caller who ignores the result does not read an old name.
    posture[0] = '\0';
    return 0;
  }
  CopyKinexName(posture, record.From());
  return 1;
}
