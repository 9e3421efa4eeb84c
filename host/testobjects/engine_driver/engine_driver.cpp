// engine_driver: plays Kinex's side towards one motion engine, so that system tests can send the
// engine commands Kinex itself never sends (unknown names and types, other body masks, a second
// start while busy) and read exactly what the engine answers.
//
// Argument: SCENARIO. It runs the scenario's driver events at their virtual times:
//   start ...                 one StartMotion command (see driver_commands.h)
//   hold service=results      stop asserting ready on ReturnStatus after the next result
//   release service=results   assert ready on ReturnStatus again
// Services:
//   "Driver.StartMotion.KinexMessage.S"   commands to the engine's Cntrl observer
//   "Driver.RegisterMotion.KinexMessage.O" the engine's registrations
//   "Driver.ReturnStatus.KinexMessage.O"  the engine's results
// Commands wait in the driver until the engine's Cntrl observer is ready; each goes out in a
// notification of its own, since an engine reads only the first item of one. Every registration
// and result it receives is printed on its console, one line each, for tests to read.
#include <deque>
#include <string>
#include <vector>

#include "host/loader/loader.h"
#include "host/scenario/scenario.h"
#include "host/testobjects/engine_driver/driver_commands.h"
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

constexpr int32_t kStartControl = 4;
constexpr int32_t kStartReady = 5;
constexpr int32_t kRegisterConnect = 6;
constexpr int32_t kResultsConnect = 7;
constexpr int32_t kRegisterNotify = 8;
constexpr int32_t kResultsNotify = 9;
constexpr int32_t kTimer = 10;

enum Observer { kRegister = 0, kResults = 1 };

class Driver : public OObject {
 public:
  OStatus DoInit(const OSystemEvent&) override {
    if (!Load()) return oFAIL;
    RegisterServiceEntry({myOID_, kStartControl}, "Driver.StartMotion.KinexMessage.S");
    RegisterServiceEntry({myOID_, kRegisterConnect}, "Driver.RegisterMotion.KinexMessage.O");
    RegisterServiceEntry({myOID_, kResultsConnect}, "Driver.ReturnStatus.KinexMessage.O");
    start_.SetReadyEntry({myOID_, kStartReady});
    observer_[kRegister].SetNotifyEntry({myOID_, kRegisterNotify});
    observer_[kResults].SetNotifyEntry({myOID_, kResultsNotify});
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

  void StartControl(void* message) {
    start_.ControlHandler(*static_cast<const OControlMessage*>(message), 0);
  }
  void StartReady(void* message) {
    start_.ReadyHandler(*static_cast<const OReadyMessage*>(message));
    Flush();
  }
  void RegisterConnect(void* message) { Connect(kRegister, message); }
  void ResultsConnect(void* message) { Connect(kResults, message); }
  void RegisterNotify(void* message) {
    Receive(kRegister, message, [this](const KinexMessage& m) {
      return driver::DescribeRegistration(m, NamesSendersCntrl(m));
    });
  }
  void ResultsNotify(void* message) {
    Receive(kResults, message, [](const KinexMessage& m) { return driver::DescribeResult(m); });
  }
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
      ConsoleOut() << "engine_driver: usage SCENARIO" << "\n";
      return false;
    }
    scenario::ParseResult parsed = scenario::ParseFile(args[0]);
    if (!parsed.ok()) {
      ConsoleOut() << "engine_driver: " << args[0] << ": " << parsed.error << "\n";
      return false;
    }
    for (auto& event : parsed.events) {
      const bool results = event.Arg("service") == "results";
      if (event.verb == "start" || ((event.verb == "hold" || event.verb == "release") && results)) {
        events_.push_back(event);
      }
    }
    return true;
  }

  void ArmTimer() {
    if (next_ < events_.size()) HostSetTimer(static_cast<uint64_t>(events_[next_].atMs) * 1000, kTimer);
  }

  void Run(const scenario::Event& event) {
    if (event.verb == "start") {
      KinexMessage command;
      std::string error;
      if (!driver::BuildCommand(event, EngineEntry(), &command, &error)) {
        ConsoleOut() << "engine_driver: " << error << "\n";
        return;
      }
      pending_.push_back(command);
      return;
    }
    held_ = event.verb == "hold";
    ConsoleOut() << event.verb << " results" << "\n";
    if (!held_) observer_[kResults].SendReadyAll(objcommASSERT_READY);
  }

  // The Cntrl observer connected to StartMotion: the engine the commands are addressed to.
  OServiceEntry EngineEntry() const {
    return start_.begin() != start_.end() ? start_.begin()->Entry() : OServiceEntry{};
  }

  // A registration must name the Cntrl entry of the object that sent it, as the kernel tells the
  // sender: the entry this driver (like Kinex) would address that motion's commands to.
  bool NamesSendersCntrl(const KinexMessage& m) const {
    OServiceEntry sender{-1, -1};
    SenderOfInvocation(&sender);
    if (sender.oid != m.engineEntry.oid) return false;
    return start_.findObserver(m.engineEntry) != start_.end();
  }

  // One command per notification, while the engine's observer is ready.
  void Flush() {
    if (pending_.empty() || start_.IsAnyReady() == 0) return;
    start_.SetData(&pending_.front(), sizeof(KinexMessage));
    pending_.pop_front();
    start_.NotifyObservers();
  }

  void Connect(int which, void* message) {
    observer_[which].ConnectHandler(*static_cast<const OConnectMessage*>(message), 0);
  }

  template <typename Describe>
  void Receive(int which, void* message, Describe describe) {
    ONotifyEvent event(which);
    observer_[which].NotifyHandler(*static_cast<const ONotifyMessage*>(message), &event);
    for (int i = 0; i < event.NumOfData(); ++i) {
      const RCRegion* region = event.RCData(i);
      if (region == nullptr || event.Data(i) == nullptr || region->Size() < sizeof(KinexMessage)) {
        ConsoleOut() << "short item" << "\n";
        continue;
      }
      KinexMessage m;
      m = *static_cast<const KinexMessage*>(event.Data(i));
      ConsoleOut() << describe(m) << "\n";
    }
    if (which == kRegister || !held_) observer_[which].SendReadyAll(objcommASSERT_READY);
  }

  std::vector<scenario::Event> events_;
  size_t next_ = 0;
  std::deque<KinexMessage> pending_;
  OSubject start_;
  OObserver observer_[2];
  bool held_ = false;
};

Driver theDriver;

}  // namespace

ObjectEntry ObjectEntryTable[] = {
    {kSelectorInit, &LifeCycleEntry<theDriver, LifeCycle::kInit>},
    {kSelectorStart, &LifeCycleEntry<theDriver, LifeCycle::kStart>},
    {kSelectorStop, &LifeCycleEntry<theDriver, LifeCycle::kStop>},
    {kSelectorDestroy, &LifeCycleEntry<theDriver, LifeCycle::kDestroy>},
    {kStartControl, &MethodEntry<theDriver, &Driver::StartControl>},
    {kStartReady, &MethodEntry<theDriver, &Driver::StartReady>},
    {kRegisterConnect, &MethodEntry<theDriver, &Driver::RegisterConnect>},
    {kResultsConnect, &MethodEntry<theDriver, &Driver::ResultsConnect>},
    {kRegisterNotify, &MethodEntry<theDriver, &Driver::RegisterNotify>},
    {kResultsNotify, &MethodEntry<theDriver, &Driver::ResultsNotify>},
    {kTimer, &MethodEntry<theDriver, &Driver::Timer>},
    {kEntryTableEnd, &ObjectStartup},
};

ObjectEntryFunction GetEntryBySelector(int) { return nullptr; }
