// engine_driver: plays Kinex's side towards one motion engine, so that system tests can send the
// engine commands Kinex itself never sends (unknown names and types, other body masks, a second
// start while busy) and read exactly what the engine answers.
//
// Argument: SCENARIO (else the boot description's scenario line). It runs the scenario's driver
// events at their virtual times (a hold or release of another service is refused when the
// scenario is read):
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
#include <string>

#include "host/client/kinex_peer.h"
#include "host/testobjects/engine_driver/driver_commands.h"
#include "runtime/kernel/kernel_calls.h"
#include "runtime/object/entry_glue.h"
#include "runtime/object/entry_table.h"
#include "runtime/startup/object_startup.h"

namespace driver = host::testobjects::engine_driver;

namespace {

enum Observer { kRegister = 0, kResults = 1 };

class Driver : public host::client::KinexPeer {
 public:
  // clang-format off
  Driver()
      : KinexPeer({"engine_driver", "Driver.StartMotion.KinexMessage.S",
                   {"Driver.RegisterMotion.KinexMessage.O", "Driver.ReturnStatus.KinexMessage.O"},
                   1}) {}

 protected:
  // clang-format on
  bool Takes(const host::scenario::Event& event) const override {
    return event.verb == "start" || event.verb == "hold" || event.verb == "release";
  }

  // The client's services "finish" and "report" are no services of the driver.
  std::string Check(const host::scenario::Event& event) const override {
    if (event.verb == "start" || event.Arg("service") == "results") return "";
    return host::scenario::KeyError(event.verb, "service", "results for the engine driver",
                                    event.Arg("service"));
  }

  void Run(const host::scenario::Event& event) override {
    if (event.verb != "start") return HoldOrRelease(kResults, event);
    KinexMessage command;
    std::string error;
    if (!driver::BuildCommand(event, EngineEntry(), &command, &error)) {
      return RunError(event, error);
    }
    Queue(command);
  }

  std::string Describe(int which, const KinexMessage& m) const override {
    return which == kRegister ? driver::DescribeRegistration(m, NamesSendersCntrl(m))
                              : driver::DescribeResult(m);
  }

 private:
  // The Cntrl observer connected to StartMotion: the engine the commands are addressed to.
  OServiceEntry EngineEntry() const {
    return subject_.begin() != subject_.end() ? subject_.begin()->Entry() : OServiceEntry{};
  }

  // A registration must name the Cntrl entry of the object that sent it, as the kernel tells the
  // sender: the entry this driver (like Kinex) would address that motion's commands to.
  bool NamesSendersCntrl(const KinexMessage& m) const {
    OServiceEntry sender{-1, -1};
    // Outside an invocation the sender stays {-1, -1}, which is no object.
    (void)SenderOfInvocation(&sender);
    if (sender.oid != m.engineEntry.oid) return false;
    return subject_.findObserver(m.engineEntry) != subject_.end();
  }
};

Driver theDriver;

}  // namespace

ObjectEntry ObjectEntryTable[] = {
    QBX_LIFE_CYCLE_ENTRIES(theDriver),
    KINEX_PEER_ENTRIES(theDriver),
    {kEntryTableEnd, &ObjectStartup},
};
