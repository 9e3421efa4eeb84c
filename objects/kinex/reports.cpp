// The two report streams to the behaviour layer: FinishCommand and ReportPosture.
#include <cstring>

#include "objects/kinex/kinex.h"

void Kinex::QueueFinishCommand(int network, int32_t resultType, const MotionCommand& command,
                               SequenceID finishedID) {
  // Only a client's command whose whole path is done gets its FinishCommand.
  if (command.kind != MotionCommand::kNormal || finishedID == kNoSequenceID) return;
  KinexMessage message;
  FillMessage(network, command, message);
  if (resultType == ReturnStatusComplete) {
    message.type = FinishCommandComplete;
  } else if (resultType == ReturnStatusIncomplete) {
    message.type = FinishCommandIncomplete;
  }
  message.bodyMask = NetworkToMask(network);
  finishCommandQueue_.push_back(message);
}

// A client command that ends without reaching its target. Kinex's own commands (dummy, estop,
// interpolate, repeat) have no client waiting and get nothing.
void Kinex::QueueFinishIncomplete(int network, const MotionCommand& command) {
  if (command.kind != MotionCommand::kNormal) return;
  KinexMessage message;
  FillMessage(network, command, message);
  message.type = FinishCommandIncomplete;
  finishCommandQueue_.push_back(message);
}

void Kinex::QueueReportPosture(const KinexMessage& result) {
  if (subject_[kReportPosture]->NumberOfObservers() == 0) return;
  KinexMessage message;
  message = result;
  message.type = ReportPostureReached;
  reportPostureQueue_.push_back(message);
}

void Kinex::FillMessage(int network, const MotionCommand& command, KinexMessage& message) {
  message.bodyMask = NetworkToMask(network);
  if (command.kind == MotionCommand::kDummy || command.kind == MotionCommand::kEStop) return;
  char name[kKinexNameSize] = "";
  if (command.arc.IsValid()) {
    network_[network]->GetMotionName(command.arc.ID(), name);
  } else if (command.node.IsValid()) {
    network_[network]->GetPostureName(command.node.ID(), name);
  } else {
    return;
  }
  message.commandID = command.clientID;
  std::memcpy(message.name, name, sizeof(name));
  command.GetBlock(32, message.customBlock);
}

void Kinex::SendReportPosture() {
  if (!registered_) return;
  SendQueued(kReportPosture, reportPostureQueue_);
}

void Kinex::SendFinishCommand() { SendQueued(kFinishCommand, finishCommandQueue_); }

void Kinex::SendQueued(int subjectIndex, std::list<KinexMessage>& queue) {
  if (!AllObserversReady(subjectIndex)) return;
  if (queue.empty()) return;
  while (queue.size() > kQueueLimit) queue.pop_front();
  KinexMessage message = queue.front();
  queue.pop_front();
  // Data dropped before it went and a failed send print their own lines; the next ready goes on.
  (void)subject_[subjectIndex]->SetData(&message, sizeof(message));
  (void)subject_[subjectIndex]->NotifyObservers();
}
