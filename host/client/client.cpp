// kinex_client: a scriptable client that plays the behaviour layer towards Kinex.
//
// Argument: SCENARIO (else the boot description's scenario line). It runs the scenario's client
// events at their virtual times:
//   move ...            Move requests (see client_moves.h)
//   hold service=S      stop asserting ready on S (finish or report; any other service is refused
//                       when the scenario is read) after the next message
//   release service=S   assert ready on S again
// A scripted peer (kinex_peer.h) with the services "Client.Move.KinexMessage.S",
// "Client.ReportPosture.KinexMessage.O" and "Client.FinishCommand.KinexMessage.O". Moves wait in
// the client until Kinex's Move observer is ready; each notification carries at most 13 of them.
// Every ReportPosture and FinishCommand it receives is printed on its console, one line each, for
// tests to read.
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "host/client/client_moves.h"
#include "host/client/kinex_peer.h"
#include "runtime/object/entry_glue.h"
#include "runtime/object/entry_table.h"
#include "runtime/startup/object_startup.h"

namespace {

enum Observer { kReport = 0, kFinish = 1 };
constexpr size_t kMovesPerNotify = 13;

std::string Hex(int32_t value) {
  char text[16];
  std::snprintf(text, sizeof text, "0x%08x", static_cast<uint32_t>(value));
  return text;
}

class Client : public host::client::KinexPeer {
 public:
  Client()
      : KinexPeer({"kinex_client",
                   "Client.Move.KinexMessage.S",
                   {"Client.ReportPosture.KinexMessage.O", "Client.FinishCommand.KinexMessage.O"},
                   kMovesPerNotify}) {}

 protected:
  bool Takes(const host::scenario::Event& event) const override {
    return event.verb == "move" || event.verb == "hold" || event.verb == "release";
  }

  // The engine driver's service "results" is no service of the client.
  std::string Check(const host::scenario::Event& event) const override {
    const std::string& service = event.Arg("service");
    if (event.verb == "move" || service == "finish" || service == "report") return "";
    return host::scenario::KeyError(event.verb, "service", "finish or report for the client",
                                    service);
  }

  void Run(const host::scenario::Event& event) override {
    if (event.verb != "move") {
      return HoldOrRelease(event.Arg("service") == "report" ? kReport : kFinish, event);
    }
    std::vector<KinexMessage> moves;
    std::string error;
    if (!host::client::BuildMoves(event, &moves, &error)) return RunError(event, error);
    for (const KinexMessage& m : moves) Queue(m);
  }

  std::string Label(int which) const override {
    return which == kReport ? "ReportPosture " : "FinishCommand ";
  }

  std::string Describe(int, const KinexMessage& m) const override {
    int32_t frame = 0;
    std::memcpy(&frame, m.customBlock, 4);
    return Hex(m.type) + " id=" + std::to_string(m.commandID) + " mask=" + Hex(m.bodyMask) +
           " name=" + m.name + " frame=" + std::to_string(frame);
  }
};

Client theClient;

}  // namespace

ObjectEntry ObjectEntryTable[] = {
    {kSelectorInit, &LifeCycleEntry<theClient, LifeCycle::kInit>},
    {kSelectorStart, &LifeCycleEntry<theClient, LifeCycle::kStart>},
    {kSelectorStop, &LifeCycleEntry<theClient, LifeCycle::kStop>},
    {kSelectorDestroy, &LifeCycleEntry<theClient, LifeCycle::kDestroy>},
    KINEX_PEER_ENTRIES(theClient),
    {kEntryTableEnd, &ObjectStartup},
};
