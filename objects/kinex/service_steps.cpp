// Service step 1: choose at most one network and start its next motion on the engine that
// registered it.
#include <cstring>

#include "objects/kinex/kinex.h"
#include "runtime/libc/console_stream.h"

bool Kinex::IsStartable(int k) {
  Network& network = *network_[k];
  char loop[kKinexNameSize];
  if (!network.HasCommand() && !network.GetLoopMotion(loop)) return false;
  if (network.IsOnArc()) return false;
  if (k == kWhole) {
    for (int part = 1; part < kNetworks; ++part) {
      if (network_[part]->HasPath()) return false;
    }
  } else if (network_[kWhole]->HasPath()) {
    return false;
  }
  if (!network.HasCommand()) return true;
  MotionCommand front;
  network.FrontCommand(front);
  if (front.kind == MotionCommand::kDummy || front.kind == MotionCommand::kEStop) return false;
  if (k != kWhole) return true;
  // The whole body starts only when every part holds it with a dummy of its front command.
  for (int part = 1; part < kNetworks; ++part) {
    MotionCommand partFront;
    if (!network_[part]->FrontCommand(partFront)) return false;
    if (partFront.kind != MotionCommand::kDummy || !partFront.SameID(front)) return false;
  }
  return true;
}

void Kinex::SetNetType(int network) { netType_ = network == kWhole ? 0 : 1; }

void Kinex::StartNextMotion() {
  if (!AllObserversReady(kStartMotion) || !registered_) return;
  bool any = false;
  for (int k = 0; k < kNetworks; ++k) any = any || IsStartable(k);
  if (!any) return;

  int served = -1;
  // A new command: the oldest front command among the networks that may start one.
  StartPlan plans[kNetworks];
  int best = -1;
  uint32_t bestID = 0;
  for (int k = 0; k < kNetworks; ++k) {
    if (!IsStartable(k) || !network_[k]->HasCommand() || !network_[k]->NeedsPlan()) continue;
    if (!CheckStart(k, plans[k])) continue;
    MotionCommand front;
    network_[k]->FrontCommand(front);
    const uint32_t id = front.id_;
    if (best < 0 || id < bestID) {
      best = k;
      bestID = id;
    }
  }
  if (best >= 0) {
    CommitStart(best, plans[best], served);
  }
  // Otherwise a path already under way.
  for (int k = 0; served < 0 && k < kNetworks; ++k) {
    if (IsStartable(k) && (network_[k]->HasPath() || network_[k]->CanStart())) served = k;
  }
  // Otherwise, in turn, a network of the kind dispatched last repeats its posture's looping motion.
  for (int j = 0; served < 0 && j < kNetworks; ++j) {
    const int o = (lastServed_ + 1 + j) % kNetworks;
    if (!IsStartable(o) || (o == kWhole) != (netType_ == 0)) continue;
    if (netType_ != 0 && netType_ != 1) continue;
    char loop[kKinexNameSize];
    if (!network_[o]->GetLoopMotion(loop)) continue;
    const SequenceID s = NextSequenceID();
    network_[o]->AddMotionCommand(loop, MotionCommand::kRepeat, s, -1, 0, nullptr);
    if (o == kWhole) AddDummyCommands(kWhole, s);
    lastServed_ = o;
    served = o;
  }
  if (served < 0) return;
  StartServed(served);
}

void Kinex::StartServed(int served) {
  Network& network = *network_[served];
  int32_t kind = 0;
  ArcData motion;
  NodeData posture;
  uint8_t block[32] = {};
  if (!network.NextCommand(kind, motion, posture, sizeof(block), block, ConsoleOut())) {
    // A command that passed its checks but cannot be planned would otherwise stay at the front
    // for ever and block its network: it is failed like any other path-search failure.
    MotionCommand front;
    if (!network.IsOnArc() && network.NeedsPlan() && network.FrontCommand(front) &&
        front.kind != MotionCommand::kDummy && front.kind != MotionCommand::kEStop) {
      ProcessToFailToSearch(served, front);
    }
    return;
  }
  SetNetType(served);
  if (kind == 2) {
    MotionCommand command;
    network.FrontCommand(command);
    SequenceID finishedID = kNoSequenceID;
    if (!network.ApplyReturnStatus(2, motion, posture, finishedID)) return;
    RemoveDummyCommands(finishedID);
    SyncBasePostures(served);
    QueueFinishCommand(served, ReturnStatusComplete, command, finishedID);
    FinishStoppedCommand(served, command, finishedID);
    return;
  }
  KinexMessage message = EngineMessage(StartMotionStart, served, motion);
  std::memcpy(message.customBlock, block, sizeof(block));
  SendToEngine(motion.EngineEntry(), message);
}

KinexMessage Kinex::EngineMessage(int32_t type, int network, const ArcData& motion) {
  KinexMessage message;
  message.engineEntry = motion.EngineEntry();
  message.type = type;
  message.bodyMask = NetworkToMask(network);
  CopyKinexName(message.name, motion.Name());
  CopyKinexName(message.fromPosture, motion.From());
  CopyKinexName(message.toPosture, motion.To());
  return message;
}

// StartMotion and stop messages go to the one engine that registered the motion.
void Kinex::SendToEngine(const OServiceEntry& engine, const KinexMessage& message) {
  // Data dropped before it went and a failed send print their own lines; the next ready goes on.
  (void)subject_[kStartMotion]->SetData(engine, &message, sizeof(message));
  (void)subject_[kStartMotion]->NotifyObserver(engine);
}
