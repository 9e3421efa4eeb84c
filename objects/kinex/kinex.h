// Kinex: the motion network manager object.
//
// Publishes (subjects, all of type KinexMessage):
//   "Kinex.StartMotion.KinexMessage.S"   0  StartMotion, stop and emergency stop to one engine
//   "Kinex.ReportPosture.KinexMessage.S" 1  one message per finished arc, to the behaviour layer
//   "Kinex.FinishCommand.KinexMessage.S" 2  one message per client command that ends
// Consumes (observers):
//   "Kinex.Move.KinexMessage.O"          0  Move requests of the behaviour layer
//   "Kinex.RegisterMotion.KinexMessage.O" 1 motion registrations of the engines
//   "Kinex.ReturnStatus.KinexMessage.O"  2  motion results of the engines
//
// Kinex has no frame clock: every notify and every ready runs the same service steps (start at most
// one motion, send at most one ReportPosture and one FinishCommand, send at most one stop, repair
// one dead-lock). It keeps four networks, one for the whole body (W, index 0) and one per part
// (head 1, legs 2, tail 3), and keeps them consistent through dummy commands, base postures and
// interpolate commands.
//
// Buffers: received messages are copied out of the observers' regions at once, so every region goes
// back to its sender with the ready that Kinex asserts right after the copy. Outgoing messages are
// copied into new regions by the subjects (SetData), which own them until the receiver returns
// them. The two report queues and the networks are owned by the object.
#pragma once

#include <cstdint>
#include <list>
#include <vector>

#include "objects/kinex/base_posture_row.h"
#include "objects/kinex/kinex_message.h"
#include "objects/kinex/model/network.h"
#include "runtime/comm/events.h"
#include "runtime/comm/oobserver.h"
#include "runtime/comm/osubject.h"
#include "runtime/object/oobject.h"

class Kinex : public OObject {
 public:
  static constexpr int kNetworks = 4;
  static constexpr int kWhole = 0;            // the whole-body network; 1 to 3 are the parts
  static constexpr int kParts[] = {1, 2, 3};  // head, legs, tail
  static constexpr int kBaseRows = 10;
  static constexpr int kMaxMessagesPerNotify = 20;
  static constexpr int kCommandLimit = 101;  // a Move is refused at this many queued commands
  static constexpr size_t kQueueLimit = 100;

  // Subject and observer indices.
  enum { kStartMotion = 0, kReportPosture = 1, kFinishCommand = 2 };
  enum { kMove = 0, kRegisterMotion = 1, kReturnStatus = 2 };

  Kinex();
  ~Kinex() override;
  Kinex(const Kinex&) = delete;
  Kinex& operator=(const Kinex&) = delete;

  [[nodiscard]] OStatus DoInit(const OSystemEvent& event) override;
  [[nodiscard]] OStatus DoStart(const OSystemEvent& event) override;
  [[nodiscard]] OStatus DoStop(const OSystemEvent& event) override;
  [[nodiscard]] OStatus DoDestroy(const OSystemEvent& event) override;

  // Hooks of the entry glue. Control and connect accept everything: the runtime decides alone.
  int Control(const OControlEvent&) { return 0; }
  int Connect(const OConnectEvent&) { return 0; }
  void Notify(const ONotifyEvent& event);
  void Ready(const OReadyEvent& event);
  // Engine entries that are no observers of the StartMotion subject any more (engines_left.cpp).
  void EnginesLeft(const std::vector<OServiceEntry>& engines);

  OSubject* Subject(int index) { return subject_[index]; }
  OObserver* Observer(int index) { return observer_[index]; }

  static int32_t MaskToNetwork(int32_t mask);
  static int32_t NetworkToMask(int32_t index);

 private:
  friend class KinexTestAccess;

  // What StartNextMotion learns about one network before it starts the network's front command.
  struct StartPlan {
    int32_t rowCount = 0;  // 0 start directly, 1 or 2 base rows to pass through
    int32_t rows[kBaseRows] = {-1, -1, -1, -1, -1, -1, -1, -1, -1, -1};
    NetworkState start[kNetworks];
    NetworkState target;
    int32_t network = -1;
  };

  // Registration and the service steps (kinex.cpp, service_steps.cpp).
  void NotifyRegisterMotion(const KinexMessage& message);
  void CompleteRegistration();
  int32_t EnginesGoneUnregistered() const;
  void CompleteIfEveryEngineIsDone();
  void RunServiceSteps();
  static bool NamesSendersEntry(const KinexMessage& message, OID sender);
  static bool HasSupportedMask(int observer, const KinexMessage& message);
  SequenceID NextSequenceID();
  bool AllObserversReady(int subjectIndex) const;
  bool HasCurrentPosture(int network, NodeID& node) const;

  // Move requests, engine results and reports (move.cpp, reports.cpp).
  void NotifyMove(const KinexMessage& message);
  void NotifyMoveInterrupt(const KinexMessage& message);
  void NotifyMoveAfter(const KinexMessage& message);
  void NotifyMoveStartPosInterrupt(const KinexMessage& message);
  void NotifyMoveStartPos(const KinexMessage& message);
  void AddMoveCommand(const KinexMessage& message, bool motionFirst, const char* who);
  void RefuseMove(const KinexMessage& message);
  // sender: the object that sent the result (the kernel's true sender of its notification).
  void NotifyReturnStatus(const KinexMessage& result, OID sender);
  void QueueFinishCommand(int network, int32_t resultType, const MotionCommand& command,
                          SequenceID finishedID);
  void QueueFinishIncomplete(int network, const MotionCommand& command);
  void QueueReportPosture(const KinexMessage& result);
  void FillMessage(int network, const MotionCommand& command, KinexMessage& message);
  void SendReportPosture();
  void SendFinishCommand();
  void SendQueued(int subjectIndex, std::list<KinexMessage>& queue);

  // Dispatch, stop and emergency stop (service_steps.cpp, stop.cpp).
  bool IsStartable(int network);
  void SetNetType(int network);
  void StartNextMotion();
  void StartServed(int served);
  // A message of `type` to the engine that registered `motion`, an arc of `network`.
  static KinexMessage EngineMessage(int32_t type, int network, const ArcData& motion);
  void SendToEngine(const OServiceEntry& engine, const KinexMessage& message);
  void RequestStop(const KinexMessage& message);
  void RequestEStop(const KinexMessage& message);
  void ClearPendingCommands(int network);
  void FailNormalCommands(int network, const std::list<MotionCommand>& commands);
  void PlaceEStop();
  void AddEStopCommands(SequenceID sequenceID);
  bool CompleteEStop();
  void SendStopToEngines();
  void FinishStoppedCommand(int network, const MotionCommand& command, SequenceID finishedID);
  void ProcessToFailToSearch(int network, const MotionCommand& command);

  void AbandonFrontCommand(int network);

  // Whole-body and part coordination (coordination.cpp) and dead-lock repair (deadlock.cpp).
  bool CheckStart(int network, StartPlan& plan);
  void CommitStart(int network, StartPlan& plan, int& served);
  bool FailStart(int network, const MotionCommand& command, const StartPlan& plan);
  bool CheckWholeAfterWhole(StartPlan& plan);
  bool CheckWholeAfterParts(StartPlan& plan);
  bool CheckPartAfterWhole(int k, StartPlan& plan);
  bool CheckPartAfterParts(int k, StartPlan& plan);
  void CommitWholeAfterParts(const StartPlan& plan, int& served);
  void CommitPartAfterWhole(const StartPlan& plan, int& served);
  void CommitPartAfterParts(const StartPlan& plan, int& served);
  int32_t PathLength(int network, const NodeID& from, const NodeID& to);
  int32_t PathLengthToTarget(int network, const NodeID& from, const MotionCommand& command);
  void AddDummyCommands(int network, SequenceID sequenceID);
  void AddFrontDummyCommands(int network, SequenceID sequenceID);
  bool RemoveDummyCommands(SequenceID sequenceID);
  void SyncBasePostures(int network);
  void ProcessOfDeadLock();
  void ReportDeadLock(const char* line);
  void InitializeNetwork();
  void PrintComBuf();
  void PrintStartFailure(const StartPlan& plan);
  void PrintDataBaseSize();
  void PrintNetType();

  // Base postures (base_postures.cpp).
  bool FReadBasePos();
  bool InitializeBaseNode();

  OSubject* subject_[3];
  OObserver* observer_[3];
  int32_t lastServed_ = 0;
  char basePos_[kBaseRows][kinex::kBasePosColumns][kinex::kBasePosNameSize] = {};
  NodeID basePosNode_[kBaseRows][kinex::kBasePosColumns];
  int32_t basePosCount_ = 0;
  int32_t netType_ = 0;  // 0 the whole body was dispatched last ("allType"), 1 a part ("partType")
  bool registered_ = false;
  SequenceID sequenceID_ = kNoSequenceID;
  std::list<KinexMessage> finishCommandQueue_;
  std::list<KinexMessage> reportPostureQueue_;
  bool stopRequested_[kNetworks] = {};
  bool estopRequested_[kNetworks] = {};
  bool stopSent_[kNetworks] = {};
  bool estopSent_[kNetworks] = {};
  Network* network_[kNetworks];
  int32_t engineCount_ = 0;
  int32_t enginesDone_ = 0;
  // Engine objects counted at start, those that sent their last registration, and those that left
  // (died or disconnected): an engine that left before its last registration counts as done.
  std::vector<OID> expectedEngines_;
  std::vector<OID> finishedEngines_;
  std::vector<OID> departedEngines_;
};
