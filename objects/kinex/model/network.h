// Network: the motion model of one body part (whole body, head, legs or tail). It holds the
// postures and motions the engines registered for that part (dataBase_, graph_), the commands
// waiting for it (commandBuffer_), the arcs still to run for the front command (arcPath_) and where
// it stands (state_).
//
// The network never talks to engines or clients. Kinex asks it for the next step (NextCommand),
// sends the motion to the engine, and feeds the engine's result back (ApplyReturnStatus); one
// motion runs at a time. Kinex also edits the buffer directly and asks many small questions.
//
// Diagnostics go to the stream the caller passes (Kinex passes its console); posture and motion
// numbers print as unsigned decimals, sequence ids as 32-bit hexadecimal with the 0x prefix.
// Results are 1 for success and 0 for failure; nothing throws.
//
// Invariants: while state_ is on an arc, that arc is the first of arcPath_ and belongs to the
// front command; a command leaves the buffer through ApplyReturnStatus only when its path is
// complete; the current posture is a posture of dataBase_.
#pragma once

#include <cstdint>
#include <ostream>
#include <set>

#include "objects/kinex/model/command_buffer.h"
#include "objects/kinex/model/data_base.h"
#include "objects/kinex/model/graph.h"
#include "objects/kinex/model/motion_command.h"
#include "objects/kinex/model/network_types.h"

class Network {
 public:
  // What NextCommand produced.
  enum Step : int32_t { kNoStep = 0, kMotionStep = 1, kPostureStep = 2 };
  // What ApplyReturnStatus is told.
  enum Result : int32_t { kArcEnded = 1, kPostureReached = 2 };

  Network() = default;
  explicit Network(const NodeData& startPosture) { SetStartPosture(startPosture); }

  bool operator==(const Network&) const = default;

  // --- registration and position ---
  void SetStartPosture(const NodeData& posture);
  // Adds the motion and its postures; a name registered again with other postures is refused
  // with a diagnostic and changes nothing.
  void RegisterMotion(const ArcData& motion, std::ostream& os);
  void AddArc(const Arc& arc) { graph_.AddArc(arc); }
  int SetPosture(const NodeID& node);
  int SetPostureByName(const char* name);
  // Retires every motion the engine registered: no path and no plan uses it any more, and it is
  // no looping motion. Returns the number of motions retired now.
  int RetireEngine(const OServiceEntry& engine);
  int IsRetired(uint32_t motion) const { return retired_.count(motion) != 0 ? 1 : 0; }
  // Whether the arc running now or one still to run for the front command is retired.
  int PathUsesRetired() const;

  // --- planning and stepping ---
  int PlanCommand(ArcPath& path, bool& found, ModelName& startName, ModelName& destName) const;
  int StartNewCommand(std::ostream& os);
  int NeedsPlan() const;
  int CanStart() const;
  // kind := kMotionStep with the motion to send (and, on the last arc of a motion command, the
  // command's block when blockLength is 32), or kPostureStep with the posture already reached.
  int NextCommand(int32_t& kind, ArcData& motion, NodeData& posture, int blockLength,
                  uint8_t* block, std::ostream& os);
  // finishedID := the front command's id when its path is now complete, else kNoSequenceID.
  int ApplyReturnStatus(int32_t which, const ArcData& motion, const NodeData& posture,
                        SequenceID& finishedID);
  void FinishCommand(SequenceID& id);
  int GetLoopMotion(ModelName& name) const;
  int SearchPath(const NodeID& from, const NodeID& to, ArcPath& path) const {
    return graph_.SearchPath(from, to, path);
  }
  int SearchPathToMotion(const NodeID& from, const Arc& arc, ArcPath& path) const {
    return graph_.SearchPathToMotion(from, arc, path);
  }

  // --- adding commands ---
  int AddPostureCommand(const char* posture, int32_t kind, SequenceID id, int32_t clientID);
  // The target is the posture; the motion is recorded with it. Always a normal command.
  int AddStartPostureCommand(const char* posture, const char* motion, int32_t kind, SequenceID id,
                             int32_t clientID);
  int AddMotionCommand(const char* motion, int32_t kind, SequenceID id, int32_t clientID,
                       int blockLength, const void* block);
  void AddCommand(int32_t kind, SequenceID id) { commandBuffer_.PushBack(kind, id); }
  void AppendCommand(const MotionCommand& command) { commandBuffer_.PushBack(command); }
  void AddFrontCommand(int32_t kind, SequenceID id) { commandBuffer_.PushFront(kind, id); }
  void PushFrontCommand(const MotionCommand& command) { commandBuffer_.PushFront(command); }
  int AddFrontPostureCommand(const NodeID& node, int32_t kind, SequenceID id, int32_t clientID);

  // --- removing commands and marks ---
  int PopCommand() { return commandBuffer_.PopFront(); }
  int DropCommand() { return commandBuffer_.PopFront(); }
  int PopDummy(SequenceID id);
  void RemoveDummies(SequenceID id) { RemoveCommands(MotionCommand::kDummy, id); }
  void RemoveCommands(int32_t kind, SequenceID id);
  void ClearCommands() { commandBuffer_.Clear(); }
  void ClearPath() { arcPath_.Clear(); }
  void Clear();
  void KeepFrontCommand() { commandBuffer_.KeepFront(); }
  int MarkStopAfter() { return commandBuffer_.SetStopAfterFront(); }

  // --- queries ---
  int CommandCount() const { return commandBuffer_.Size(); }
  int HasCommand() const { return commandBuffer_.NotEmpty(); }
  int FrontCommand(MotionCommand& command) const { return commandBuffer_.Front(command); }
  CommandBuffer GetCommandBuffer() const { return commandBuffer_; }
  int PathLength() const { return arcPath_.Size(); }
  int HasPath() const { return arcPath_.Size() > 0 ? 1 : 0; }
  int IsRunningPath() const { return HasCommand() && HasPath() ? 1 : 0; }
  int IsOnArc() const { return state_.IsOnArc(); }
  NetworkState& State() { return state_; }
  const NetworkState& State() const { return state_; }
  int GetCurrentPosture(NodeID& node) const;
  int GetCurrentPostureName(ModelName& name) const;
  int CountKind(int32_t kind) const;
  // kNoSequenceID counts every command of the kind.
  int CountCommands(int32_t kind, SequenceID id) const;
  int HasDummy(SequenceID id) const;
  int HasNormalCommand(SequenceID id) const;
  int HasEStop() const { return CountKind(MotionCommand::kEStop) > 0 ? 1 : 0; }
  int FindPostureCommand(SequenceID id) const { return commandBuffer_.FindPostureCommand(id); }
  int CollectIDs(int32_t kind, int maximum, SequenceID* ids) const;
  int CollectNormalIDs(int maximum, SequenceID* ids) const;

  // --- names and data ---
  int IsPosture(const char* name) const { return dataBase_.PostureExists(name); }
  int IsMotion(const char* name) const { return dataBase_.MotionExists(name); }
  int FindPosture(const char* name, NodeID& node) const {
    return dataBase_.FindPosture(name, node);
  }
  int GetPostureID(const char* name, uint32_t& id) const {
    return dataBase_.GetPostureID(name, id);
  }
  int GetMotionID(const char* name, uint32_t& id) const { return dataBase_.GetMotionID(name, id); }
  int GetPostureName(uint32_t id, ModelName& name) const {
    return dataBase_.GetPostureName(id, name);
  }
  int GetMotionName(uint32_t id, ModelName& name) const {
    return dataBase_.GetMotionName(id, name);
  }
  void GetMotionData(uint32_t id, ArcData& out) const { dataBase_.GetMotionData(id, out); }
  // The motion's start posture name; empty (and 0) when the motion is not registered.
  int GetMotionStartPosture(const char* motion, ModelName& posture) const;
  int GetPostureParams(const char* name, int32_t (&params)[3]) const {
    return dataBase_.GetPostureParams(name, params);
  }
  int PostureCount() const { return dataBase_.PostureCount(); }
  int MotionCount() const { return dataBase_.MotionCount(); }
  int PostureExists(const NodeID& node) const { return dataBase_.PostureExists(node); }
  int MotionExists(const Arc& arc) const { return dataBase_.MotionExists(arc); }

  // --- diagnostics ---
  void PrintCommand(const MotionCommand& command, std::ostream& os) const;
  void PrintCommandBuffer(std::ostream& os) const;
  void PrintState(std::ostream& os) const;
  void PrintStateLine(std::ostream& os) const { state_.Print(os); }
  void PrintGraph(std::ostream& os) const { graph_.Print(os); }
  void PrintPath(std::ostream& os) const { arcPath_.Print(os); }
  void PrintDataBase(std::ostream& os) const { dataBase_.Print(os); }
  void Print(std::ostream& os) const;

 private:
  int FrontIsHeld() const;
  void PrintName(uint32_t id, bool motion, const char* suffix, std::ostream& os) const;

  NetworkState state_;
  ArcPath arcPath_;
  CommandBuffer commandBuffer_;
  Graph graph_;
  DataBase dataBase_;
  std::set<uint32_t> retired_;
};
