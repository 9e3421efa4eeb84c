// colour_client: a test object that plays an outside client of Chromix. It sends colour detection
// commands at scripted virtual times and prints on its console every reply and channel result that
// reaches it, one line each.
//
// Services (connected by the test's connection file; "ColourClient" is replaced by NAME when an
// argument name:NAME is given, so that two clients can run side by side):
//   "ColourClient.Command.CdtCntrl.S"   commands to "Chromix.Command.CdtCntrl.O"; each names the
//                                       client's own Control observer as its requester
//   "ColourClient.Control.CdtResults.O" replies, from "Chromix.Control.CdtResults.S":
//                                       "reply command=<c> status=<s>"
//   "ColourClient.Channel.CdtResults.O" results of one channel, from
//   "Chromix.ChannelN.CdtResults.S":
//                                       "result frame=<f> mode=<m> status=<s> tag=<t> pixels=<p>
//                                        centre=<x>,<y> size=<w>,<h> colour=<b0>,<b2>,<b1>
//                                        ratio=<r>" (one line)
// Arguments, each run at a virtual time in milliseconds after Start:
//   cdt:MS:COMMAND:CHANNEL[:ROW[:OID:SELECTOR]]
//       a CdtCntrl; ROW (decimal or 0x hex) fills all 32 table rows; OID and SELECTOR name another
//       requester than the client's own Control observer (an object posing as another)
// Commands wait in the client until Chromix's command observer is ready; one goes per notification
// (host/client/colour_commands.h, shared with the scripted client).
#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <sstream>
#include <string>
#include <vector>

#include "host/client/colour_commands.h"
#include "host/loader/loader.h"
#include "objects/chromix/cdt_records.h"
#include "runtime/comm/oobserver.h"
#include "runtime/comm/osubject.h"
#include "runtime/kernel/kernel_calls.h"
#include "runtime/libc/console_stream.h"
#include "runtime/object/entry_glue.h"
#include "runtime/object/entry_table.h"
#include "runtime/object/oobject.h"
#include "runtime/startup/object_startup.h"

namespace {

enum Sel : int32_t {
  kCommandControl = 4,
  kCommandReady,
  kControlConnect,
  kControlNotify,
  kChannelConnect,
  kChannelNotify,
  kTimer
};

struct Action {
  uint64_t atUs;
  int32_t command;
  int32_t channel;
  uint32_t row;
  bool ownRequester;
  OServiceEntry requester;
};

class ColourClient : public OObject {
 public:
  [[nodiscard]] OStatus DoInit(const OSystemEvent&) override {
    for (const std::string& a : host::loader::ProgramArguments()) Parse(a);
    // A service that cannot be registered is never connected, which is what the run then shows.
    (void)RegisterServiceEntry({myOID_, kCommandControl}, (name + ".Command.CdtCntrl.S").c_str());
    (void)RegisterServiceEntry({myOID_, kControlConnect}, (name + ".Control.CdtResults.O").c_str());
    (void)RegisterServiceEntry({myOID_, kChannelConnect}, (name + ".Channel.CdtResults.O").c_str());
    // Set in DoInit, before any connection exists: it cannot be refused.
    (void)command.SetReadyEntry({myOID_, kCommandReady});
    (void)control.SetNotifyEntry({myOID_, kControlNotify});
    (void)channel.SetNotifyEntry({myOID_, kChannelNotify});
    std::stable_sort(actions.begin(), actions.end(),
                     [](const Action& a, const Action& b) { return a.atUs < b.atUs; });
    return oSUCCESS;
  }
  [[nodiscard]] OStatus DoStart(const OSystemEvent&) override {
    uint64_t now = 0;
    // The loader answers the clock itself: it cannot fail within an invocation.
    (void)HostNow(&now);
    // On a selector of its own only a kernel at its limit of timers refuses, and it logs that.
    for (const Action& a : actions) (void)HostSetTimer(now + a.atUs, kTimer);
    SendReadyBestEffort(control, objcommASSERT_READY);
    SendReadyBestEffort(channel, objcommASSERT_READY);
    return oSUCCESS;
  }

  void Timer(void*) {
    if (next < actions.size()) {
      const Action& a = actions[next++];
      queue.Push(host::client::ColourCommand(a.ownRequester ? control.NotifyEntry() : a.requester,
                                             a.command, a.channel, a.row));
    }
    Flush();
  }
  void Flush() { queue.Flush(command); }

  void Control(void* message) {
    for (const CdtResults& r : host::client::ReceiveCdtResults(control, message)) {
      ConsolePrintf("reply %s\n", host::client::ReplyText(r).c_str());
    }
    SendReadyBestEffort(control, objcommASSERT_READY);
  }
  void Channel(void* message) {
    for (const CdtResults& r : host::client::ReceiveCdtResults(channel, message)) {
      ConsolePrintf(
          "result frame=%d mode=%d status=%d tag=%d pixels=%d centre=%d,%d size=%d,%d "
          "colour=%d,%d,%d ratio=%d\n",
          static_cast<int>(r.frameNumber), static_cast<int>(r.mode), static_cast<int>(r.status),
          static_cast<int>(r.tagInfo), static_cast<int>(r.pixelCount), static_cast<int>(r.centerX),
          static_cast<int>(r.centerY), static_cast<int>(r.width), static_cast<int>(r.height),
          static_cast<int>(r.centreBand0), static_cast<int>(r.centreBand2),
          static_cast<int>(r.centreBand1), static_cast<int>(r.ratio));
    }
    SendReadyBestEffort(channel, objcommASSERT_READY);
  }

  OSubject command;
  OObserver control, channel;

 private:
  void Parse(const std::string& argument) {
    std::vector<std::string> p;
    std::stringstream in(argument);
    for (std::string part; std::getline(in, part, ':');) p.push_back(part);
    if (p.size() == 2 && p[0] == "name") {
      name = p[1];
      return;
    }
    if (p.size() < 4 || p[0] != "cdt") {
      ConsolePrintf("colour_client: ignored argument %s\n", argument.c_str());
      return;
    }
    auto number = [&](size_t i) {
      return i < p.size() ? static_cast<int32_t>(std::strtol(p[i].c_str(), nullptr, 0)) : 0;
    };
    actions.push_back(
        {std::strtoull(p[1].c_str(), nullptr, 10) * 1000, number(2), number(3),
         p.size() > 4 ? static_cast<uint32_t>(std::strtoul(p[4].c_str(), nullptr, 0)) : 0u,
         p.size() < 7, OServiceEntry{number(5), number(6)}});
  }

  std::string name = "ColourClient";
  std::vector<Action> actions;
  size_t next = 0;
  host::client::ColourCommandQueue queue;
};

ColourClient theClient;

}  // namespace

ObjectEntry ObjectEntryTable[] = {
    QBX_LIFE_CYCLE_ENTRIES(theClient),
    {kCommandControl, &SubjectControlEntry<theClient, &ColourClient::command>},
    {kCommandReady, &SubjectReadyEntry<theClient, &ColourClient::command, &ColourClient::Flush>},
    {kControlConnect, &ObserverConnectEntry<theClient, &ColourClient::control>},
    {kControlNotify, &MethodEntry<theClient, &ColourClient::Control>},
    {kChannelConnect, &ObserverConnectEntry<theClient, &ColourClient::channel>},
    {kChannelNotify, &MethodEntry<theClient, &ColourClient::Channel>},
    {kTimer, &MethodEntry<theClient, &ColourClient::Timer>},
    {kEntryTableEnd, &ObjectStartup},
};
