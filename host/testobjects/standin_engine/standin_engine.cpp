// standin_engine: a scriptable motion engine for tests of Kinex.
//
// Arguments: NAME SCRIPT. NAME prefixes its three services:
//   "NAME.Register.KinexMessage.S"  registrations, one batch of the script per ready of Kinex
//   "NAME.Results.KinexMessage.S"   one result per started motion
//   "NAME.Cntrl.KinexMessage.O"     StartMotion, stop and emergency stop from Kinex
// A started motion ends after its scripted number of 8 ms frames of virtual time (a platform
// timer), with its scripted result; a stop lets it run to its end, an emergency stop ends it at
// once, incomplete. Word 0 of the result's block is the frame at which the motion's last frame
// plays; the other words echo the command's block. Like every engine it takes a StartMotion only
// while idle with no result waiting, and holds one result until Kinex is ready for it.
//
// Every message it receives or sends is printed on its console, one line each, for tests to read.
#include <cstdio>
#include <cstring>
#include <fstream>
#include <sstream>
#include <string>

#include "host/loader/loader.h"
#include "host/testobjects/standin_engine/standin_script.h"
#include "objects/kinex/kinex_message.h"
#include "runtime/comm/events.h"
#include "runtime/comm/oobserver.h"
#include "runtime/comm/osubject.h"
#include "runtime/kernel/kernel_calls.h"
#include "runtime/libc/console_stream.h"
#include "runtime/object/entry_glue.h"
#include "runtime/object/entry_table.h"
#include "runtime/object/oobject.h"
#include "runtime/startup/object_startup.h"

namespace {

constexpr int32_t kRegisterControl = 4;
constexpr int32_t kResultsControl = 5;
constexpr int32_t kRegisterReady = 6;
constexpr int32_t kResultsReady = 7;
constexpr int32_t kCntrlConnect = 8;
constexpr int32_t kCntrlNotify = 9;
constexpr int32_t kTimer = 10;
constexpr uint64_t kFrameUs = 8000;

std::string Hex(int32_t value) {
  char text[16];
  std::snprintf(text, sizeof text, "0x%08x", static_cast<uint32_t>(value));
  return text;
}

// One line per message: what tests compare.
std::string Describe(const KinexMessage& m) {
  std::ostringstream line;
  int32_t word0 = 0;
  std::memcpy(&word0, m.customBlock, 4);
  line << Hex(m.type) << " mask=" << Hex(m.bodyMask) << " name=" << m.name
       << " from=" << m.fromPosture << " to=" << m.toPosture << " block0=" << word0;
  return line.str();
}

class StandInEngine : public OObject {
 public:
  [[nodiscard]] OStatus DoInit(const OSystemEvent&) override {
    if (!Load()) return oFAIL;
    // A service that cannot be registered is never connected, which is what the run then shows.
    (void)RegisterServiceEntry({myOID_, kRegisterControl},
                               (name_ + ".Register.KinexMessage.S").c_str());
    (void)RegisterServiceEntry({myOID_, kResultsControl},
                               (name_ + ".Results.KinexMessage.S").c_str());
    (void)RegisterServiceEntry({myOID_, kCntrlConnect}, (name_ + ".Cntrl.KinexMessage.O").c_str());
    // Set in DoInit, before any connection exists: it cannot be refused.
    (void)register_.SetReadyEntry({myOID_, kRegisterReady});
    (void)results_.SetReadyEntry({myOID_, kResultsReady});
    (void)cntrl_.SetNotifyEntry({myOID_, kCntrlNotify});
    return oSUCCESS;
  }
  [[nodiscard]] OStatus DoStart(const OSystemEvent&) override {
    SendReadyBestEffort(cntrl_, objcommASSERT_READY);
    SendNextBatch();
    return oSUCCESS;
  }
  [[nodiscard]] OStatus DoStop(const OSystemEvent&) override {
    SendReadyBestEffort(cntrl_, objcommDEASSERT_READY);
    return oSUCCESS;
  }

  void RegisterControl(void* message) {
    // The handler answers the message itself, or prints why it could not.
    (void)register_.ControlHandler(*static_cast<const OControlMessage*>(message), 0);
  }
  void ResultsControl(void* message) {
    (void)results_.ControlHandler(*static_cast<const OControlMessage*>(message), 0);
  }
  void RegisterReady(void* message) {
    (void)register_.ReadyHandler(*static_cast<const OReadyMessage*>(message));
    SendNextBatch();
  }
  void ResultsReady(void* message) {
    // The handler answers the message itself, or prints why it could not.
    (void)results_.ReadyHandler(*static_cast<const OReadyMessage*>(message));
    if (pending_) SendResult();
  }
  void CntrlConnect(void* message) {
    // The handler answers the message itself, or prints why it could not.
    (void)cntrl_.ConnectHandler(*static_cast<const OConnectMessage*>(message), 0);
  }
  void CntrlNotify(void* message) {
    ONotifyEvent event(0);
    // A refused notification leaves the event empty: nothing to read and nothing to hand back.
    (void)cntrl_.NotifyHandler(*static_cast<const ONotifyMessage*>(message), &event);
    for (int i = 0; i < event.NumOfData(); ++i) {
      const RCRegion* region = event.RCData(i);
      if (region == nullptr || event.Data(i) == nullptr || region->Size() < sizeof(KinexMessage))
        continue;
      KinexMessage command;
      command = *static_cast<const KinexMessage*>(event.Data(i));
      Receive(command);
    }
    SendReadyBestEffort(cntrl_, objcommASSERT_READY);
  }
  void Timer(void* message) {
    TimerMessage timer;
    std::memcpy(&timer, message, sizeof timer);
    if (busy_ && timer.timeUs == endUs_) Finish(motionComplete_);
  }

 private:
  bool Load() {
    const auto& args = host::loader::ProgramArguments();
    if (args.size() < 2) {
      ConsoleOut() << "standin_engine: usage NAME SCRIPT\n";
      return false;
    }
    name_ = args[0];
    std::ifstream file(args[1]);
    std::stringstream text;
    text << file.rdbuf();
    std::string error;
    if (!file || !host::testobjects::standin_engine::ParseScript(text.str(), &script_, &error)) {
      ConsoleOut() << "standin_engine: " << args[1] << ": " << (file ? error : "cannot read")
                   << "\n";
      return false;
    }
    return true;
  }

  void SendNextBatch() {
    if (nextBatch_ >= script_.batches.size() || register_.IsAnyReady() == 0) return;
    const auto& batch = script_.batches[nextBatch_++];
    for (size_t i = 0; i < batch.size(); ++i) {
      KinexMessage m;
      m.engineEntry = {myOID_, kCntrlNotify};
      const bool last = nextBatch_ == script_.batches.size() && i + 1 == batch.size();
      m.type = last ? RegisterMotionLast : RegisterMotionEntry;
      m.bodyMask = script_.mask;
      std::strncpy(m.name, batch[i].name.c_str(), kKinexNameLength);
      std::strncpy(m.fromPosture, batch[i].from.c_str(), kKinexNameLength);
      std::strncpy(m.toPosture, batch[i].to.c_str(), kKinexNameLength);
      // Data dropped before it went and a failed send print their own lines; the next ready goes
      // on.
      (void)register_.SetData(&m, sizeof m);
    }
    (void)register_.NotifyObservers();
    ConsoleOut() << "registered batch " << nextBatch_ << "\n";
  }

  void Receive(const KinexMessage& command) {
    ConsoleOut() << "recv " << Describe(command) << "\n";
    if (command.type == StartMotionStart) {
      StartMotion(command);
    } else if (command.type == StartMotionEStop && busy_) {
      Finish(false);
    }
    // A stop lets the motion run to its scripted end.
  }

  void StartMotion(const KinexMessage& command) {
    if (busy_ || pending_) {
      ConsoleOut() << "busy: " << command.name << " gets no result\n";
      return;
    }
    const host::testobjects::standin_engine::ScriptMotion* motion = script_.Find(command.name);
    running_ = command;
    busy_ = true;
    motionComplete_ = motion != nullptr && motion->complete;
    const int32_t frames = motion != nullptr ? motion->frames : 1;
    uint64_t now = 0;
    // The loader answers the clock itself: it cannot fail within an invocation.
    (void)HostNow(&now);
    endUs_ = (now / kFrameUs + static_cast<uint64_t>(frames)) * kFrameUs;
    if (frames == 0) {
      Finish(motionComplete_);
    } else {
      // On a selector of its own only a kernel at its limit of timers refuses, and it logs that.
      (void)HostSetTimer(endUs_, kTimer);
    }
  }

  void Finish(bool complete) {
    uint64_t now = 0;
    // The loader answers the clock itself: it cannot fail within an invocation.
    (void)HostNow(&now);
    busy_ = false;
    result_ = running_;
    result_.type = complete ? ReturnStatusComplete : ReturnStatusIncomplete;
    const int32_t frame = static_cast<int32_t>(now / kFrameUs);
    std::memcpy(result_.customBlock, &frame, sizeof frame);
    pending_ = true;
    SendResult();
  }

  void SendResult() {
    if (results_.IsAllReady() == 0) return;  // held until Kinex's next ready
    pending_ = false;
    // Data dropped before it went and a failed send print their own lines; the next ready goes on.
    (void)results_.SetData(&result_, sizeof result_);
    (void)results_.NotifyObservers();
    ConsoleOut() << "send " << Describe(result_) << "\n";
  }

  std::string name_;
  host::testobjects::standin_engine::Script script_;
  size_t nextBatch_ = 0;
  OSubject register_;
  OSubject results_;
  OObserver cntrl_;
  bool busy_ = false;
  bool motionComplete_ = true;
  uint64_t endUs_ = 0;
  KinexMessage running_;
  bool pending_ = false;
  KinexMessage result_;
};

StandInEngine theEngine;

}  // namespace

ObjectEntry ObjectEntryTable[] = {
    QBX_LIFE_CYCLE_ENTRIES(theEngine),
    {kRegisterControl, &MethodEntry<theEngine, &StandInEngine::RegisterControl>},
    {kResultsControl, &MethodEntry<theEngine, &StandInEngine::ResultsControl>},
    {kRegisterReady, &MethodEntry<theEngine, &StandInEngine::RegisterReady>},
    {kResultsReady, &MethodEntry<theEngine, &StandInEngine::ResultsReady>},
    {kCntrlConnect, &MethodEntry<theEngine, &StandInEngine::CntrlConnect>},
    {kCntrlNotify, &MethodEntry<theEngine, &StandInEngine::CntrlNotify>},
    {kTimer, &MethodEntry<theEngine, &StandInEngine::Timer>},
    {kEntryTableEnd, &ObjectStartup},
};
