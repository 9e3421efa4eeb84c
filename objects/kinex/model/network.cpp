// Network registration, planning and stepping: how the front command becomes motions.
#include "objects/kinex/model/network.h"

#include <cstring>

// AddPosture yields the NodeID the posture is filed under, so the start state needs no existence
// check such as SetPosture makes.
void Network::SetStartPosture(const NodeData& posture) {
  state_.SetNode(dataBase_.AddPosture(posture));
}

void Network::RegisterMotion(const ArcData& motion, std::ostream& os) {
  Arc arc = dataBase_.AddMotion(motion);
  // An invalid arc means the name is already filed with other postures. The graph is then left
  // alone, and the first record is fetched so that both pairs can be shown.
  if (arc.IsValid()) {
    AddArc(arc);
    return;
  }
  ArcData known;
  dataBase_.GetMotionData(motion.Name(), known);
  os << "Network::RegisterMotion error: motion registered again with other postures\n\tmotion = "
     << motion.Name() << '\n'
     << "\tfirst  = " << known.From() << " -> " << known.To() << '\n'
     << "\tagain  = " << motion.From() << " -> " << motion.To() << '\n';
}

int Network::SetPosture(const NodeID& node) {
  if (!dataBase_.PostureExists(node)) return 0;
  state_.SetNode(node);
  return 1;
}

int Network::SetPostureByName(const char* name) {
  NodeID node;
  if (!dataBase_.FindPosture(name, node)) return 0;
  return SetPosture(node);
}

// Dummy and emergency-stop commands hold the network: they are never planned.
int Network::FrontIsHeld() const {
  // front() needs a non-empty buffer; PlanCommand ensures it by testing NotEmpty earlier in the
  // same condition.
  const MotionCommand& front = commandBuffer_.Commands().front();
  return front.kind == MotionCommand::kDummy || front.kind == MotionCommand::kEStop;
}

// Searches a path for the front command without changing the network, so it serves both as
// CanStart's trial and as StartNewCommand's real plan. When a path is pending, the buffer is empty
// or the front is held, it returns 0 with both names untouched; after a failed search the names
// tell the two ends.
int Network::PlanCommand(ArcPath& path, bool& found, ModelName& startName,
                         ModelName& destName) const {
  found = false;
  if (arcPath_.Size() > 0 || !commandBuffer_.NotEmpty() || FrontIsHeld()) return 0;
  const NodeID& current = state_.Node();
  const MotionCommand& command = commandBuffer_.Commands().front();
  if (command.target == MotionCommand::kPosture) {
    found = graph_.SearchPath(current, command.node, path) == 1;
  } else if (command.target == MotionCommand::kMotion && !IsRetired(command.arc.id)) {
    found = graph_.SearchPathToMotion(current, command.arc, path) == 1;
  }
  if (found) return 1;
  dataBase_.GetPostureName(current.ID(), startName);
  if (command.target == MotionCommand::kPosture) {
    dataBase_.GetPostureName(command.node.id, destName);
  } else if (command.target == MotionCommand::kMotion) {
    // A retired motion gets no search but is still named here, because its record stays in the
    // data base.
    dataBase_.GetMotionName(command.arc.id, destName);
  }
  return 0;
}

int Network::StartNewCommand(std::ostream& os) {
  ArcPath path;
  bool found = false;
  ModelName startName = {};
  ModelName destName = {};
  int planned = PlanCommand(path, found, startName, destName);
  if (!found) {
    os << "Network::StartNewCommand fail to search\n\tsrc  = " << startName << '\n'
       << "\tdest = " << destName << '\n';
  }
  if (planned != 1) return 0;
  arcPath_ = path;
  return 1;
}

int Network::NeedsPlan() const { return commandBuffer_.NotEmpty() && arcPath_.Size() == 0; }

int Network::CanStart() const {
  if (state_.IsOnArc() || !commandBuffer_.NotEmpty()) return 0;
  // A path with arcs left was planned earlier, so the next arc can go without a new search.
  if (arcPath_.Size() > 0) return 1;
  ArcPath path;
  bool found = false;
  ModelName startName = {};
  ModelName destName = {};
  return PlanCommand(path, found, startName, destName);
}

int Network::NextCommand(int32_t& kind, ArcData& motion, NodeData& posture, int blockLength,
                         uint8_t* block, std::ostream& os) {
  kind = kNoStep;
  if (state_.IsOnArc() || !commandBuffer_.NotEmpty()) return 0;
  // Zeroed before planning, so a failed plan, a posture step or an arc before the last leaves no
  // old bytes in the caller's block.
  if (blockLength > 0) std::memset(block, 0, static_cast<size_t>(blockLength));

  if (arcPath_.Size() == 0) {
    if (!StartNewCommand(os)) return 0;
    // Already at the target posture, so there is no motion to send. The command stays in the
    // buffer until ApplyReturnStatus is told kPostureReached.
    if (state_.Node() == commandBuffer_.Commands().front().node) {
      dataBase_.GetPostureData(state_.NodeNumber(), posture);
      kind = kPostureStep;
      return 1;
    }
  }

  // The arc is copied but stays first in arcPath_ while it runs; ApplyReturnStatus pops it when
  // its end is reported.
  const Arc arc = arcPath_.Arcs().front();
  state_.SetArc(arc);
  const MotionCommand& command = commandBuffer_.Commands().front();
  // A path of three arcs has Size() 3, 2 and 1 on successive steps, so only the third step carries
  // the block.
  if (arcPath_.Size() == 1 && command.target == MotionCommand::kMotion &&
      blockLength == kBlockSize) {
    command.GetBlock(kBlockSize, block);
  }
  dataBase_.GetMotionData(arc.ID(), motion);
  kind = kMotionStep;
  return 1;
}

// A result counts only if it names the very arc or posture state_ holds; otherwise the network
// stays unchanged and 0 is returned.
int Network::ApplyReturnStatus(int32_t which, const ArcData& motion, const NodeData& posture,
                               SequenceID& finishedID) {
  finishedID = kNoSequenceID;
  if (which == kArcEnded) {
    Arc arc;
    if (!dataBase_.FindMotion(motion.Name(), arc) || !state_.IsOnArc() ||
        !(arc == state_.CurrentArc()) || !commandBuffer_.NotEmpty() || arcPath_.Size() == 0) {
      return 0;
    }
    arcPath_.PopFront();
    // With two arcs, the first end leaves one and finishedID stays kNoSequenceID; the second
    // empties the path and removes the command.
    if (arcPath_.Size() == 0) FinishCommand(finishedID);
    state_.SetNode(arc.To());
    return 1;
  }
  if (which == kPostureReached) {
    NodeID node;
    if (!dataBase_.FindPosture(posture.Name(), node) || !state_.IsAtNode() ||
        !(state_.Node() == node) || !commandBuffer_.NotEmpty()) {
      return 0;
    }
    if (arcPath_.Size() == 0) FinishCommand(finishedID);
    state_.SetNode(node);
    return 1;
  }
  return 0;
}

void Network::FinishCommand(SequenceID& id) {
  id = kNoSequenceID;
  if (!commandBuffer_.NotEmpty()) return;
  id = commandBuffer_.Commands().front().id_;
  commandBuffer_.PopFront();
}

// The looping motion is the one that bears the current posture's own name and both starts and ends
// there. Waiting commands take precedence, so a non-empty buffer answers 0.
int Network::GetLoopMotion(ModelName& name) const {
  if (commandBuffer_.NotEmpty()) return 0;
  const NodeID& posture = state_.Node();
  ModelName postureName = {};
  Arc loop;
  if (!dataBase_.GetPostureName(posture.ID(), postureName) ||
      !dataBase_.FindMotion(postureName, loop) || !(loop.From() == posture) ||
      !(loop.To() == posture) || IsRetired(loop.ID())) {
    return 0;
  }
  CopyKinexName(name, postureName);
  return 1;
}
