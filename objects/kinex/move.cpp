// Move requests of the behaviour layer and motion results of the engines.
#include <cstring>

#include "objects/kinex/kinex.h"
#include "runtime/libc/console_stream.h"

void Kinex::NotifyMove(const KinexMessage& message) {
  switch (message.type) {
    case MoveInterrupt: NotifyMoveInterrupt(message); break;
    case MoveAfter: NotifyMoveAfter(message); break;
    case MoveStartPosInterrupt: NotifyMoveStartPosInterrupt(message); break;
    case MoveStartPos: NotifyMoveStartPos(message); break;
    case MoveStop: RequestStop(message); break;
    case MoveEStop: RequestEStop(message); break;
    default: ConsoleOut() << "Kinex::NotifyMove error: irregular command\n"; break;
  }
}

void Kinex::NotifyMoveInterrupt(const KinexMessage& message) {
  RequestStop(message);
  NotifyMoveAfter(message);
}

void Kinex::NotifyMoveStartPosInterrupt(const KinexMessage& message) {
  RequestStop(message);
  NotifyMoveStartPos(message);
}

void Kinex::NotifyMoveAfter(const KinexMessage& message) {
  AddMoveCommand(message, true, "Kinex::NotifyMoveAfter ");
}

void Kinex::NotifyMoveStartPos(const KinexMessage& message) {
  AddMoveCommand(message, false, "Kinex::NotifyMoveStartPos ");
}

// The two ways a Move becomes a command differ only in what a name means: MoveAfter runs the named
// motion (a name that is both is taken as the motion), MoveStartPos goes to the posture, or to the
// motion's start posture (a name that is both is taken as the posture).
void Kinex::AddMoveCommand(const KinexMessage& message, bool motionFirst, const char* who) {
  char name[kKinexNameSize];
  CopyKinexName(name, message.name);
  const int n = MaskToNetwork(message.bodyMask);
  Network& network = *network_[n];
  if (network.CommandCount() >= kCommandLimit) {
    RefuseMove(message);
    return;
  }
  const bool isPosture = network.IsPosture(name) != 0;
  const bool isMotion = network.IsMotion(name) != 0;
  const SequenceID s = NextSequenceID();
  if (isMotion && (motionFirst || !isPosture)) {
    if (motionFirst) {
      network.AddMotionCommand(name, MotionCommand::kNormal, s, message.commandID, 32,
                               message.customBlock);
    } else {
      char start[kKinexNameSize];
      network.GetMotionStartPosture(name, start);
      network.AddStartPostureCommand(start, name, MotionCommand::kNormal, s, message.commandID);
    }
  } else if (isPosture) {
    network.AddPostureCommand(name, MotionCommand::kNormal, s, message.commandID);
  } else {
    ConsoleOut() << who << "no entry for " << name << "\n";
    RefuseMove(message);
    return;
  }
  if (n == kWhole) AddDummyCommands(kWhole, s);
}

void Kinex::RefuseMove(const KinexMessage& message) {
  KinexMessage reply;
  reply = message;
  reply.type = FinishCommandIncomplete;
  finishCommandQueue_.push_back(reply);
}

void Kinex::NotifyReturnStatus(const KinexMessage& result, OID sender) {
  const int n = MaskToNetwork(result.bodyMask);
  Network& network = *network_[n];
  if (!network.IsOnArc()) {
    ConsoleOut() << "Kinex::NotifyReturnStatus ### error ###\n\tno move of network[" << n << "]\n";
    return;
  }
  char running[kKinexNameSize] = "";
  network.GetMotionName(network.State().ArcNumber(), running);
  if (std::strncmp(running, result.name, kKinexNameSize) != 0) {
    char returned[kKinexNameSize];
    CopyKinexName(returned, result.name);
    ConsoleOut() << "Kinex::NotifyReturnStatus ### error ###\n\tmotion(network) = " << running
                 << "\n\tmotion(return ) = " << returned << "\n";
    return;
  }
  // Only the engine that registered the running motion ends it. The result's own engineEntry is
  // the engine's to fill (SWAYKA leaves it unset), so the object that sent it is what counts.
  ArcData runningMotion;
  network.GetMotionData(network.State().ArcNumber(), runningMotion);
  if (sender != runningMotion.EngineEntry().oid) {
    ConsoleOut() << "Kinex::NotifyReturnStatus ### error ###\n\tresult from object " << sender
                 << ", not from the engine of " << running << "\n";
    return;
  }
  MotionCommand command;
  network.FrontCommand(command);
  command.SetBlock(32, result.customBlock);

  ArcData motion(result.name, result.fromPosture, result.toPosture, result.fromParam,
                 result.toParam, result.engineEntry);
  NodeData posture;
  SequenceID finishedID = kNoSequenceID;
  // Complete or incomplete, the arc counts as done: the network advances either way.
  if (!network.ApplyReturnStatus(1, motion, posture, finishedID)) return;

  RemoveDummyCommands(finishedID);
  SyncBasePostures(n);
  QueueFinishCommand(n, result.type, command, finishedID);
  QueueReportPosture(result);
  FinishStoppedCommand(n, command, finishedID);
}
