// Kinex: construction, life cycle, the common notify and ready handlers, motion registration.
#include "objects/kinex/kinex.h"

#include <algorithm>

#include "runtime/kernel/kernel_calls.h"
#include "runtime/libc/console_stream.h"

namespace {

constexpr const char* kSubjectNames[3] = {
    "Kinex.StartMotion.KinexMessage.S",
    "Kinex.ReportPosture.KinexMessage.S",
    "Kinex.FinishCommand.KinexMessage.S",
};
constexpr const char* kObserverNames[3] = {
    "Kinex.Move.KinexMessage.O",
    "Kinex.RegisterMotion.KinexMessage.O",
    "Kinex.ReturnStatus.KinexMessage.O",
};
// Entry-table selectors: control 4-6 and ready 7-9 of the subjects, connect 10-12 and notify 13-15
// of the observers.
constexpr int32_t kControlSelector = 4;
constexpr int32_t kReadySelector = 7;
constexpr int32_t kConnectSelector = 10;
constexpr int32_t kNotifySelector = 13;

}  // namespace

Kinex::Kinex() {
  for (auto& subject : subject_) subject = new OSubject();
  for (auto& observer : observer_) observer = new OObserver();
  for (auto& network : network_) {
    network = new Network();
    network->SetStartPosture(NodeData("oNeutral"));
  }
}

Kinex::~Kinex() {
  for (auto& network : network_) delete network;
  for (auto& observer : observer_) delete observer;
  for (auto& subject : subject_) delete subject;
  finishCommandQueue_.clear();
  reportPostureQueue_.clear();
}

OStatus Kinex::DoInit(const OSystemEvent&) {
  // The six registrations' results are ignored: a service that could not be registered is never
  // connected, and DoInit returns 0 whatever they gave.
  for (int i = 0; i < 3; ++i) {
    // A service that cannot be registered is never connected, which is what the run then shows.
    (void)RegisterServiceEntry(OServiceEntry{myOID_, kControlSelector + i}, kSubjectNames[i]);
  }
  for (int i = 0; i < 3; ++i) {
    (void)RegisterServiceEntry(OServiceEntry{myOID_, kConnectSelector + i}, kObserverNames[i]);
  }
  for (int i = 0; i < 3; ++i) {
    // Set in DoInit, before any connection exists: it cannot be refused.
    (void)subject_[i]->SetReadyEntry(OServiceEntry{myOID_, kReadySelector + i});
    (void)observer_[i]->SetNotifyEntry(OServiceEntry{myOID_, kNotifySelector + i});
  }
  return oSUCCESS;
}

OStatus Kinex::DoStart(const OSystemEvent&) {
  engineCount_ = static_cast<int32_t>(observer_[kRegisterMotion]->NumberOfSubjects());
  expectedEngines_.clear();
  for (const OSubjectInfo& engine : *observer_[kRegisterMotion]) {
    expectedEngines_.push_back(engine.readyEntry.oid);
  }
  SendReadyBestEffort(*observer_[kRegisterMotion], objcommASSERT_READY);
  SendReadyBestEffort(*observer_[kReturnStatus], objcommASSERT_READY);
  CompleteIfEveryEngineIsDone();
  return oSUCCESS;
}

OStatus Kinex::DoStop(const OSystemEvent&) {
  for (auto& observer : observer_) SendReadyBestEffort(*observer, objcommDEASSERT_READY);
  return oSUCCESS;
}

OStatus Kinex::DoDestroy(const OSystemEvent&) { return oSUCCESS; }

int32_t Kinex::MaskToNetwork(int32_t mask) { return NetworkOfMask(mask); }

int32_t Kinex::NetworkToMask(int32_t index) {
  switch (index) {
    case 0: return WholeBodyMask;
    case 1: return HeadMask;
    case 2: return LegsMask;
    case 3: return TailMask;
    default: return 0;
  }
}

void Kinex::Notify(const ONotifyEvent& event) {
  const int index = event.ObsIndex();
  if (index == kRegisterMotion && registered_) return;  // a late engine stays blocked

  // Copy the messages out first: the ready below hands the regions back to the sender.
  KinexMessage messages[kMaxMessagesPerNotify];
  int count = 0;
  const int items = std::min(event.NumOfData(), kMaxMessagesPerNotify);
  for (int i = 0; i < items; ++i) {
    const RCRegion* region = event.RCData(i);
    const void* data = event.Data(i);
    if (region == nullptr || data == nullptr) continue;  // released, or not mapped here
    if (region->Size() < sizeof(KinexMessage)) {
      ConsoleOut() << "Kinex::Notify() short message\n";
      continue;
    }
    messages[count++] = *static_cast<const KinexMessage*>(data);
  }
  SendReadyBestEffort(*observer_[index], objcommASSERT_READY, event.SenderID());

  // The object that sent the notification, as the kernel tells it (the runtime has already
  // refused a notification that its subject's object did not send). Should the kernel not tell,
  // the sender stays {-1, -1}, which names no engine: its registrations and results are refused.
  OServiceEntry sender{-1, -1};
  // Outside an invocation the sender stays {-1, -1}, which is no object.
  (void)SenderOfInvocation(&sender);
  for (int i = 0; i < count; ++i) {
    const KinexMessage& message = messages[i];
    if (!HasSupportedMask(index, message)) {
      // The client gets its request back as refused, and the messages behind it are still read:
      // dropping them would leave their clients, and the commands already taken, waiting for ever.
      ConsoleOut() << "Kinex::Notify() no support network\n";
      if (index == kMove) RefuseMove(message);
      continue;
    }
    switch (index) {
      case kMove: NotifyMove(message); break;
      case kRegisterMotion:
        if (NamesSendersEntry(message, sender.oid)) NotifyRegisterMotion(message);
        break;
      default: NotifyReturnStatus(message, sender.oid); break;
    }
  }
  RunServiceSteps();
}

// An emergency stop stops every network, so a Move of that type needs no valid mask. Every other
// message, and any message on the engines' services, names the network it acts on.
bool Kinex::HasSupportedMask(int observer, const KinexMessage& message) {
  if (observer == kMove && message.type == MoveEStop) return true;
  return MaskToNetwork(message.bodyMask) >= 0;
}

// A registration names the engine entry that Kinex will send the motion's StartMotion to; only the
// engine's own object may name it.
bool Kinex::NamesSendersEntry(const KinexMessage& message, OID sender) {
  if (sender == message.engineEntry.oid) return true;
  ConsoleOut() << "Kinex::Notify() engine entry of another object\n";
  return false;
}

void Kinex::Ready(const OReadyEvent&) { RunServiceSteps(); }

void Kinex::RunServiceSteps() {
  StartNextMotion();
  SendReportPosture();
  SendFinishCommand();
  SendStopToEngines();
  ProcessOfDeadLock();
}

void Kinex::NotifyRegisterMotion(const KinexMessage& message) {
  const int n = MaskToNetwork(message.bodyMask);
  network_[n]->RegisterMotion(ArcData(message.name, message.fromPosture, message.toPosture,
                                      message.fromParam, message.toParam, message.engineEntry),
                              ConsoleOut());
  if (message.type == RegisterMotionLast) {
    ++enginesDone_;
    finishedEngines_.push_back(message.engineEntry.oid);
  }
  // Registration completes once: later messages of the same notification must not read the file
  // again. With no engine counted at start, the first message completes it.
  if (!registered_ && enginesDone_ + EnginesGoneUnregistered() >= engineCount_) {
    CompleteRegistration();
  }
}

// Engines counted at start that left before their last registration: none of them will ever send
// it, so each counts as done and its part keeps the motions it registered so far.
int32_t Kinex::EnginesGoneUnregistered() const {
  int32_t gone = 0;
  for (OID engine : expectedEngines_) {
    const bool departed = std::count(departedEngines_.begin(), departedEngines_.end(), engine) > 0;
    const bool finished = std::count(finishedEngines_.begin(), finishedEngines_.end(), engine) > 0;
    if (departed && !finished) ++gone;
  }
  return gone;
}

// Without a registration message to trigger it: after an engine left, or at start when every
// counted engine has already left.
void Kinex::CompleteIfEveryEngineIsDone() {
  const int32_t gone = EnginesGoneUnregistered();
  if (!registered_ && gone > 0 && enginesDone_ + gone >= engineCount_) CompleteRegistration();
}

void Kinex::CompleteRegistration() {
  registered_ = true;
  if (!FReadBasePos()) {
    ConsoleOut() << "Kinex NotifyRegisterMotion fail to read base posture from file\n";
  }
  if (!InitializeBaseNode()) {
    ConsoleOut() << "Kinex NotifyRegisterMotion fail to initialize base node\n";
  }
  SendReadyBestEffort(*observer_[kMove], objcommASSERT_READY);
}

// One counter for every command of every network: -1 is followed by 0, and the counter wraps.
SequenceID Kinex::NextSequenceID() { return ++sequenceID_; }

bool Kinex::AllObserversReady(int subjectIndex) const {
  const OSubject* subject = subject_[subjectIndex];
  return subject->IsAllReady() >= static_cast<int>(subject->NumberOfObservers());
}

bool Kinex::HasCurrentPosture(int network, NodeID& node) const {
  return network_[network]->GetCurrentPosture(node) != 0;
}
