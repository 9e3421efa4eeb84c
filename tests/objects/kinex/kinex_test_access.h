// Reaches into a Kinex instance so unit tests can seed its networks and base postures and run its
// handlers one at a time, without connections: with no observer on StartMotion every dispatch
// proceeds, and what would be sent shows in the networks and the report queues.
#pragma once

#include <cstring>
#include <list>
#include <string>
#include <utility>
#include <vector>

#include "objects/kinex/kinex.h"

class KinexTestAccess {
 public:
  explicit KinexTestAccess(Kinex& kinex) : k_(kinex) {}

  Network& Net(int index) { return *k_.network_[index]; }
  void ProcessOfDeadLock() { k_.ProcessOfDeadLock(); }
  void StartNextMotion() { k_.StartNextMotion(); }
  void RunServiceSteps() { k_.RunServiceSteps(); }
  void NotifyMove(const KinexMessage& m) { k_.NotifyMove(m); }
  // A result as the object its engineEntry names would send it, or from the given object.
  void NotifyReturnStatus(const KinexMessage& m) { k_.NotifyReturnStatus(m, m.engineEntry.oid); }
  void NotifyReturnStatus(const KinexMessage& m, OID sender) { k_.NotifyReturnStatus(m, sender); }
  void NotifyRegisterMotion(const KinexMessage& m) { k_.NotifyRegisterMotion(m); }
  void SetNetType(int32_t type) { k_.netType_ = type; }
  int32_t NetType() const { return k_.netType_; }
  void SetRegistered(bool registered) { k_.registered_ = registered; }
  bool Registered() const { return k_.registered_; }
  void SetEngineCount(int32_t count) { k_.engineCount_ = count; }
  // The engine objects counted at start, as DoStart finds them on the RegisterMotion observer.
  void SetExpectedEngines(std::vector<OID> engines) {
    k_.engineCount_ = static_cast<int32_t>(engines.size());
    k_.expectedEngines_ = std::move(engines);
  }
  int32_t BasePosCount() const { return k_.basePosCount_; }
  bool ReadBasePos() { return k_.FReadBasePos(); }
  const char* BaseName(int row, int column) const { return k_.basePos_[row][column]; }
  std::list<KinexMessage>& FinishQueue() { return k_.finishCommandQueue_; }
  std::list<KinexMessage>& ReportQueue() { return k_.reportPostureQueue_; }
  bool StopRequested(int n) const { return k_.stopRequested_[n]; }
  bool EStopRequested(int n) const { return k_.estopRequested_[n]; }

  // Rows of four names; resolves them as registration would.
  bool SetBaseRows(std::initializer_list<std::initializer_list<const char*>> rows) {
    k_.basePosCount_ = 0;
    for (auto row : rows) {
      int c = 0;
      for (const char* name : row) std::strcpy(k_.basePos_[k_.basePosCount_][c++], name);
      ++k_.basePosCount_;
    }
    return k_.InitializeBaseNode();
  }

  // The name of the motion a network runs, or "" when it rests.
  std::string Running(int index) {
    Network& n = Net(index);
    if (!n.IsOnArc()) return "";
    ModelName name = {};
    n.GetMotionName(n.State().ArcNumber(), name);
    return name;
  }
  // The posture a network rests at, or "" while it moves.
  std::string At(int index) {
    ModelName name = {};
    NodeID node;
    if (!Net(index).GetCurrentPosture(node)) return "";
    Net(index).GetPostureName(node.ID(), name);
    return name;
  }

 private:
  Kinex& k_;
};
