// kinex_client: a scriptable client that plays the behaviour layer towards Kinex and an outside
// client of Chromix.
//
// Argument: SCENARIO (else the boot description's scenario line). It runs the scenario's client
// events at their virtual times:
//   move ...            Move requests (see client_moves.h)
//   colour ...          a colour detection command to Chromix (see colour_commands.h)
//   hold service=S      stop asserting ready on S (finish or report; any other service is refused
//                       when the scenario is read) after the next message
//   release service=S   assert ready on S again
// The engine driver's `start` is refused when the scenario is read: no robot program plays it; so
// is a move of a body part the robot model (QBX_MODEL) lacks, or with a block that does not fit
// its engine's motion (command_blocks.h).
// A scripted peer (kinex_peer.h) with the services "Client.Move.KinexMessage.S",
// "Client.ReportPosture.KinexMessage.O" and "Client.FinishCommand.KinexMessage.O". Moves wait in
// the client until Kinex's Move observer is ready; each notification carries at most 13 of them.
// Colour commands go on "Client.CdtCommand.CdtCntrl.S" to "Chromix.Command.CdtCntrl.O", one to a
// notification when Chromix's observer is ready, each naming the client's observer
// "Client.CdtReply.CdtResults.O" (connected to "Chromix.Control.CdtResults.S") as the one to
// reply to. Every ReportPosture, FinishCommand and colour reply it receives is printed on its
// console, one line each, for tests to read:
//   CdtReply command=<c> status=<s>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "host/client/client_moves.h"
#include "host/client/colour_commands.h"
#include "host/client/kinex_peer.h"
#include "host/loader/loader.h"
#include "runtime/libc/console_stream.h"
#include "runtime/object/entry_glue.h"
#include "runtime/object/entry_table.h"
#include "runtime/object/service_registration.h"
#include "runtime/startup/object_startup.h"

namespace {

enum Observer { kReport = 0, kFinish = 1 };
constexpr size_t kMovesPerNotify = 13;

// The colour services' entries, after the peer's.
enum ColourSelector : int32_t {
  kCdtCommandControl = host::client::kTimer + 1,
  kCdtCommandReady,
  kCdtReplyConnect,
  kCdtReplyNotify,
};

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

  OStatus DoInit(const OSystemEvent& event) override {
    if (const OStatus status = KinexPeer::DoInit(event); status != oSUCCESS) return status;
    if (const OStatus status =
            RegisterSubjectService(*this, cdtCommand, "Client.CdtCommand.CdtCntrl.S",
                                   kCdtCommandControl, kCdtCommandReady);
        status != oSUCCESS) {
      return status;
    }
    return RegisterObserverService(*this, cdtReply, "Client.CdtReply.CdtResults.O",
                                   kCdtReplyConnect, kCdtReplyNotify);
  }
  OStatus DoStart(const OSystemEvent& event) override {
    SendReadyBestEffort(cdtReply, objcommASSERT_READY);
    return KinexPeer::DoStart(event);
  }
  OStatus DoStop(const OSystemEvent& event) override {
    SendReadyBestEffort(cdtReply, objcommDEASSERT_READY);  // as in DoStart
    return KinexPeer::DoStop(event);
  }

  void FlushColour() { colourQueue_.Flush(cdtCommand); }
  void ReceiveReply(void* message) {
    for (const CdtResults& r : host::client::ReceiveCdtResults(cdtReply, message, "CdtReply ")) {
      ConsoleOut() << "CdtReply " << host::client::ReplyText(r) << "\n";
    }
    SendReadyBestEffort(cdtReply, objcommASSERT_READY);  // as in DoStart
  }

  OSubject cdtCommand;
  OObserver cdtReply;

 protected:
  bool Takes(const host::scenario::Event& event) const override {
    return event.verb == "move" || event.verb == "colour" || event.verb == "hold" ||
           event.verb == "release" || event.verb == "start";
  }

  // The engine driver's service "results" is no service of the client.
  std::string Check(const host::scenario::Event& event) const override {
    if (event.verb == "move") {
      const char* design = host::loader::Environment("QBX_MODEL");
      return host::client::CheckMove(event, design != nullptr ? design : "");
    }
    // The engine driver's StartMotion commands: beside the client, no program would play them.
    if (event.verb == "start") {
      return "verb 'start' is the engine driver's, not the client's: a robot scenario cannot play "
             "it";
    }
    if (event.verb == "colour") return host::client::CheckColourEvent(event);
    const std::string& service = event.Arg("service");
    if (service == "finish" || service == "report") return "";
    return host::scenario::KeyError(event.verb, "service", "finish or report for the client",
                                    service);
  }

  void Run(const host::scenario::Event& event) override {
    if (event.verb == "colour") return RunColour(event);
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

 private:
  void RunColour(const host::scenario::Event& event) {
    CdtCntrl command;
    std::string error;
    if (!host::client::BuildColourCommand(event, cdtReply.NotifyEntry(), &command, &error)) {
      return RunError(event, error);
    }
    colourQueue_.Push(command);
    FlushColour();
  }

  host::client::ColourCommandQueue colourQueue_;
};

Client theClient;

}  // namespace

ObjectEntry ObjectEntryTable[] = {
    QBX_LIFE_CYCLE_ENTRIES(theClient),
    KINEX_PEER_ENTRIES(theClient),
    {kCdtCommandControl, &SubjectControlEntry<theClient, &Client::cdtCommand>},
    {kCdtCommandReady, &SubjectReadyEntry<theClient, &Client::cdtCommand, &Client::FlushColour>},
    {kCdtReplyConnect, &ObserverConnectEntry<theClient, &Client::cdtReply>},
    {kCdtReplyNotify, &MethodEntry<theClient, &Client::ReceiveReply>},
    {kEntryTableEnd, &ObjectStartup},
};
