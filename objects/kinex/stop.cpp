// Stop and emergency stop: clearing pending commands, stop messages to the engines, and the end of
// a stopped command.
#include <vector>

#include "objects/kinex/kinex.h"
#include "runtime/libc/console_stream.h"

namespace {

// The networks a stop of network n reaches: all four for the whole body, else W and n.
std::vector<int> AffectedNetworks(int n) {
  if (n == Kinex::kWhole) return {0, 1, 2, 3};
  // A whole-body command holds each part through dummies, so a stop for one part has to reach
  // kWhole as well: part 2 gives kWhole and 2.
  return {Kinex::kWhole, n};
}

// Lists the commands front first by popping a local buffer. Callers that drop commands still clear
// or trim the network's own queue themselves.
std::list<MotionCommand> TakeCommands(Network& network) {
  std::list<MotionCommand> commands;
  CommandBuffer buffer = network.GetCommandBuffer();
  MotionCommand command;
  while (buffer.Front(command)) {
    commands.push_back(command);
    buffer.PopFront();
  }
  return commands;
}

// Holders occupy a place in the queue but never start a motion: IsStartable refuses a network with
// one at its front.
bool IsHolder(const MotionCommand& command) {
  return command.kind == MotionCommand::kDummy || command.kind == MotionCommand::kEStop;
}

}  // namespace

// Only sets flags for the running motions; SendStopToEngines sends the messages later. A network
// whose engine already got a stop or an estop for this motion is not flagged again.
void Kinex::RequestStop(const KinexMessage& message) {
  const int n = MaskToNetwork(message.bodyMask);
  ClearPendingCommands(n);
  for (int k : AffectedNetworks(n)) {
    if (network_[k]->IsOnArc() && !stopSent_[k] && !estopSent_[k]) stopRequested_[k] = true;
  }
}

// Works in two passes because the second puts holders back. A dummy whose whole-body command was
// dropped must be gone by then, or it would stay at the front of its part and block it.
void Kinex::ClearPendingCommands(int n) {
  const std::vector<int> affected = AffectedNetworks(n);
  bool onArc[kNetworks] = {};
  for (int k : affected) onArc[k] = network_[k]->IsOnArc() != 0;

  // The dummies that hold the parts for a dropped command go with it.
  for (int k : affected) {
    std::list<MotionCommand> commands = TakeCommands(*network_[k]);
    // On an arc the front command is the running one. It survives the stop, so its dummies must
    // stay too.
    if (onArc[k] && !commands.empty()) commands.pop_front();
    for (const MotionCommand& command : commands) {
      if (IsHolder(command)) continue;
      // Covers all the parts, not just the affected ones: if a stop for part 2 drops a whole-body
      // command, parts 1 and 3 also lose their dummies for it.
      for (int part = 1; part < kNetworks; ++part) network_[part]->RemoveDummies(command.id_);
    }
  }

  for (int k : affected) {
    Network& network = *network_[k];
    std::list<MotionCommand> commands = TakeCommands(network);
    network.ClearCommands();
    // Off an arc, a planned path left behind would still count in IsStartable, where a path on
    // kWhole keeps the parts from starting and the reverse.
    if (!onArc[k]) network.ClearPath();
    std::list<MotionCommand> dropped;
    bool first = true;
    for (MotionCommand& command : commands) {
      if (first && onArc[k]) {
        // The running command stays in front, marked so that FinishStoppedCommand ends it when its
        // motion returns. With command 6 running on kWhole and a part holding dummy 6 and command
        // 8, the part keeps dummy 6 and 8 is failed.
        command.SetStopAfter();
        network.AppendCommand(command);
      } else if (IsHolder(command)) {
        network.AppendCommand(command);
      } else {
        dropped.push_back(command);
      }
      first = false;
    }
    FailNormalCommands(k, dropped);
  }
}

void Kinex::FailNormalCommands(int network, const std::list<MotionCommand>& commands) {
  for (const MotionCommand& command : commands) QueueFinishIncomplete(network, command);
}

// The message is ignored, body mask included: an emergency stop takes in all the networks. While
// kWhole still has one queued, a further request does nothing.
void Kinex::RequestEStop(const KinexMessage&) {
  if (network_[kWhole]->HasEStop()) return;
  PlaceEStop();
  for (int k = 0; k < kNetworks; ++k) {
    // An ordinary stop already sent does not matter here, so an estop can still follow it to the
    // same engine.
    if (network_[k]->IsOnArc() && !estopSent_[k]) estopRequested_[k] = true;
  }
}

void Kinex::PlaceEStop() {
  const bool wholeOnArc = network_[kWhole]->IsOnArc() != 0;
  if (wholeOnArc) network_[kWhole]->MarkStopAfter();
  for (int k = 0; k < kNetworks; ++k) {
    Network& network = *network_[k];
    std::list<MotionCommand> commands = TakeCommands(network);
    // While kWhole is on an arc, the parts' front dummies belong to the running command, so each
    // network keeps its front. Only the commands behind it are reported as incomplete.
    if (wholeOnArc || network.IsOnArc()) {
      if (!wholeOnArc) network.MarkStopAfter();
      network.KeepFrontCommand();
      if (!commands.empty()) commands.pop_front();
    } else {
      network.ClearCommands();
      network.ClearPath();
    }
    FailNormalCommands(k, commands);
  }
  // The estop commands share one id and queue behind any kept front. With nothing running they are
  // all at the front, and CompleteEStop finishes at once.
  AddEStopCommands(NextSequenceID());
  CompleteEStop();
}

void Kinex::AddEStopCommands(SequenceID sequenceID) {
  for (int k = 0; k < kNetworks; ++k) {
    if (network_[k]->HasEStop()) return;
  }
  for (int k = 0; k < kNetworks; ++k) network_[k]->AddCommand(MotionCommand::kEStop, sequenceID);
}

// Acts as a barrier: nothing is popped until the front of each network is the estop with the same
// id. If part 2 is still moving, its running command is in front and this returns false;
// FinishStoppedCommand tries again later.
bool Kinex::CompleteEStop() {
  MotionCommand fronts[kNetworks];
  for (int k = 0; k < kNetworks; ++k) {
    if (!network_[k]->FrontCommand(fronts[k])) return false;
    if (fronts[k].kind != MotionCommand::kEStop || !fronts[k].SameID(fronts[0])) return false;
  }
  for (int k = 0; k < kNetworks; ++k) {
    network_[k]->PopCommand();
    network_[k]->SetPostureByName("oNeutral");
  }
  // With netType_ at 0, the idle repeat in StartNextMotion considers only kWhole.
  netType_ = 0;
  return true;
}

// Sends at most one message per call, for the first network in index order with a request still to
// send; the others wait for later calls. Within a network an estop goes before a stop.
void Kinex::SendStopToEngines() {
  if (!AllObserversReady(kStartMotion)) return;
  bool any = false;
  for (int k = 0; k < kNetworks; ++k) any = any || stopRequested_[k] || estopRequested_[k];
  if (!any) return;

  int chosen = -1;
  int32_t type = 0;
  for (int k = 0; k < kNetworks && chosen < 0; ++k) {
    if (!network_[k]->IsOnArc()) continue;
    if (estopRequested_[k]) {
      if (estopSent_[k]) {
        estopRequested_[k] = false;
        continue;
      }
      chosen = k;
      type = StartMotionEStop;
    } else if (stopRequested_[k]) {
      if (stopSent_[k] || estopSent_[k]) {
        stopRequested_[k] = false;
        continue;
      }
      chosen = k;
      type = StartMotionStop;
    }
  }
  if (chosen < 0) return;
  if (type == StartMotionEStop) {
    estopSent_[chosen] = true;
    estopRequested_[chosen] = false;
  } else {
    stopSent_[chosen] = true;
    stopRequested_[chosen] = false;
  }
  ArcData motion;
  network_[chosen]->GetMotionData(network_[chosen]->State().ArcNumber(), motion);
  SendToEngine(motion.EngineEntry(), EngineMessage(type, chosen, motion));
}

// Runs after a motion's result has been applied, so the stop flags are reset for the next motion
// even when no stop was asked for.
void Kinex::FinishStoppedCommand(int network, const MotionCommand& command, SequenceID finishedID) {
  stopRequested_[network] = estopRequested_[network] = false;
  stopSent_[network] = estopSent_[network] = false;
  if (!command.stopAfter) return;
  // No finished id means the path had arcs left, for example a stop during the first of three. The
  // command is then ended here as incomplete; otherwise QueueFinishCommand has already dealt with
  // it.
  if (finishedID == kNoSequenceID) {
    network_[network]->ClearPath();
    network_[network]->PopCommand();
    RemoveDummyCommands(command.id_);
    QueueFinishIncomplete(network, command);
  }
  CompleteEStop();
}

// The command must be the network's front, since PopCommand removes whatever is there. Its dummies
// go too, or the parts would stay blocked.
void Kinex::ProcessToFailToSearch(int network, const MotionCommand& command) {
  QueueFinishIncomplete(network, command);
  network_[network]->PopCommand();
  RemoveDummyCommands(command.id_);
  ConsoleOut() << "Kinex::ProcessToFailToSearch ### error ###\n\tpath search error\n\tnetType_  = "
               << netType_ << "\n\tnetworkID = " << network << "\n";
}
