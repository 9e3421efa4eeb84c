// kinex_client: a scriptable client that plays the behaviour layer towards Kinex.
//
// Argument: SCENARIO. It runs the scenario's client events at their virtual times:
//   move ...            Move requests (see client_moves.h)
//   hold service=S      stop asserting ready on S (finish or report) after the next message
//   release service=S   assert ready on S again
// Services: "Client.Move.KinexMessage.S", "Client.ReportPosture.KinexMessage.O",
// "Client.FinishCommand.KinexMessage.O". Moves wait in the client until Kinex's Move observer is
// ready; each notification carries at most 13 of them. Every ReportPosture and FinishCommand it
// receives is printed on its console, one line each, for tests to read.
#include <cstdio>
#include <cstring>
#include <deque>
#include <sstream>
#include <string>

#include "host/client/client_moves.h"
#include "host/loader/loader.h"
#include "host/scenario/scenario.h"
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

constexpr int32_t kMoveControl = 4;
constexpr int32_t kMoveReady = 5;
constexpr int32_t kReportConnect = 6;
constexpr int32_t kFinishConnect = 7;
constexpr int32_t kReportNotify = 8;
constexpr int32_t kFinishNotify = 9;
constexpr int32_t kTimer = 10;
constexpr size_t kMovesPerNotify = 13;

enum Observer { kReport = 0, kFinish = 1 };

std::string Hex(int32_t value) {
  char text[16];
  std::snprintf(text, sizeof text, "0x%08x", static_cast<uint32_t>(value));
  return text;
}

class Client : public OObject {
 public:
  OStatus DoInit(const OSystemEvent&) override {
    if (!Load()) return oFAIL;
    RegisterServiceEntry({myOID_, kMoveControl}, "Client.Move.KinexMessage.S");
    RegisterServiceEntry({myOID_, kReportConnect}, "Client.ReportPosture.KinexMessage.O");
    RegisterServiceEntry({myOID_, kFinishConnect}, "Client.FinishCommand.KinexMessage.O");
    move_.SetReadyEntry({myOID_, kMoveReady});
    observer_[kReport].SetNotifyEntry({myOID_, kReportNotify});
    observer_[kFinish].SetNotifyEntry({myOID_, kFinishNotify});
    return oSUCCESS;
  }
  OStatus DoStart(const OSystemEvent&) override {
    for (auto& observer : observer_) observer.SendReadyAll(objcommASSERT_READY);
    ArmTimer();
    return oSUCCESS;
  }
  OStatus DoStop(const OSystemEvent&) override {
    for (auto& observer : observer_) observer.SendReadyAll(objcommDEASSERT_READY);
    return oSUCCESS;
  }

  void MoveControl(void* message) {
    move_.ControlHandler(*static_cast<const OControlMessage*>(message), 0);
  }
  void MoveReady(void* message) {
    move_.ReadyHandler(*static_cast<const OReadyMessage*>(message));
    Flush();
  }
  void ReportConnect(void* message) { Connect(kReport, message); }
  void FinishConnect(void* message) { Connect(kFinish, message); }
  void ReportNotify(void* message) { Receive(kReport, "ReportPosture ", message); }
  void FinishNotify(void* message) { Receive(kFinish, "FinishCommand ", message); }
  void Timer(void*) {
    uint64_t now = 0;
    HostNow(&now);
    while (next_ < events_.size() && static_cast<uint64_t>(events_[next_].atMs) * 1000 <= now) {
      Run(events_[next_++]);
    }
    ArmTimer();
    Flush();
  }

 private:
  bool Load() {
    const auto& args = loader::ProgramArguments();
    if (args.empty()) {
      ConsoleOut() << "kinex_client: usage SCENARIO" << "\n";
      return false;
    }
    scenario::ParseResult parsed = scenario::ParseFile(args[0]);
    if (!parsed.ok()) {
      ConsoleOut() << "kinex_client: " << args[0] << ": " << parsed.error << "\n";
      return false;
    }
    for (auto& event : parsed.events) {
      if (event.verb == "move" || event.verb == "hold" || event.verb == "release") {
        events_.push_back(event);
      }
    }
    return true;
  }

  void ArmTimer() {
    if (next_ < events_.size()) HostSetTimer(static_cast<uint64_t>(events_[next_].atMs) * 1000, kTimer);
  }

  void Run(const scenario::Event& event) {
    if (event.verb == "move") {
      std::vector<KinexMessage> moves;
      std::string error;
      if (!client::BuildMoves(event, &moves, &error)) {
        ConsoleOut() << "kinex_client: " << error << "\n";
        return;
      }
      pending_.insert(pending_.end(), moves.begin(), moves.end());
      return;
    }
    const int which = event.Arg("service") == "report" ? kReport : kFinish;
    held_[which] = event.verb == "hold";
    ConsoleOut() << event.verb << " " << event.Arg("service") << "\n";
    if (!held_[which]) observer_[which].SendReadyAll(objcommASSERT_READY);
  }

  // One notification of at most 13 Moves per ready of Kinex's Move observer.
  void Flush() {
    if (pending_.empty() || move_.IsAllReady() == 0) return;
    for (size_t i = 0; i < kMovesPerNotify && !pending_.empty(); ++i) {
      move_.SetData(&pending_.front(), sizeof(KinexMessage));
      pending_.pop_front();
    }
    move_.NotifyObservers();
  }

  void Connect(int which, void* message) {
    observer_[which].ConnectHandler(*static_cast<const OConnectMessage*>(message), 0);
  }

  void Receive(int which, const char* label, void* message) {
    ONotifyEvent event(which);
    observer_[which].NotifyHandler(*static_cast<const ONotifyMessage*>(message), &event);
    for (int i = 0; i < event.NumOfData(); ++i) {
      const RCRegion* region = event.RCData(i);
      if (region == nullptr || event.Data(i) == nullptr || region->Size() < sizeof(KinexMessage)) {
        ConsoleOut() << label << "short item" << "\n";
        continue;
      }
      KinexMessage m;
      m = *static_cast<const KinexMessage*>(event.Data(i));
      int32_t frame = 0;
      std::memcpy(&frame, m.customBlock, 4);
      ConsoleOut() << label << Hex(m.type) << " id=" << m.commandID << " mask=" << Hex(m.bodyMask)
                   << " name=" << m.name << " frame=" << frame << "\n";
    }
    if (!held_[which]) observer_[which].SendReadyAll(objcommASSERT_READY);
  }

  std::vector<scenario::Event> events_;
  size_t next_ = 0;
  std::deque<KinexMessage> pending_;
  OSubject move_;
  OObserver observer_[2];
  bool held_[2] = {false, false};
};

Client theClient;

}  // namespace

ObjectEntry ObjectEntryTable[] = {
    {kSelectorInit, &LifeCycleEntry<theClient, LifeCycle::kInit>},
    {kSelectorStart, &LifeCycleEntry<theClient, LifeCycle::kStart>},
    {kSelectorStop, &LifeCycleEntry<theClient, LifeCycle::kStop>},
    {kSelectorDestroy, &LifeCycleEntry<theClient, LifeCycle::kDestroy>},
    {kMoveControl, &MethodEntry<theClient, &Client::MoveControl>},
    {kMoveReady, &MethodEntry<theClient, &Client::MoveReady>},
    {kReportConnect, &MethodEntry<theClient, &Client::ReportConnect>},
    {kFinishConnect, &MethodEntry<theClient, &Client::FinishConnect>},
    {kReportNotify, &MethodEntry<theClient, &Client::ReportNotify>},
    {kFinishNotify, &MethodEntry<theClient, &Client::FinishNotify>},
    {kTimer, &MethodEntry<theClient, &Client::Timer>},
    {kEntryTableEnd, &ObjectStartup},
};

ObjectEntryFunction GetEntryBySelector(int) { return nullptr; }
