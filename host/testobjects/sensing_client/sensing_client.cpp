// sensing_client: a test object that plays the outside clients of Rangix and Gravix and prints on
// its console everything that reaches it from them, one line per notification.
//
// Services (connected by sensing.connect):
//   "SensingClient.Psd.PsdCntrl.S"               rules to Rangix
//   "SensingClient.Distance.PsdResults.O"        Rangix's results: "psd <n> <frame>:<value> ...
//   <rule>"
//                                                (first and last record only)
//   "SensingClient.Events.GravixsensorMessage.O" Gravix's events: "event <frame> <code> <acc...>"
//   "SensingClient.State.GravixsensorMessage.O"  Gravix's per-frame record, printed only when its
//                                                code changes: "state <frame> <code> <acc...>"
//   "SensingClient.Request.OVRRequest.S"         joint-gain requests to Gravix
//   "SensingClient.Relayed.OVRRequest.O"         requests Gravix relays: "relayed <code>"
// Arguments, each run at a virtual time in milliseconds after Start:
//   psd:MS:COMMAND:MODE:TH1:TH2:TH3   a PsdCntrl for the client's own Distance observer
//   gain:MS:CODE                      a joint-gain request
// Requests and rules wait in the client until the receiving observer is ready.
#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <deque>
#include <sstream>
#include <string>
#include <vector>

#include "host/loader/loader.h"
#include "objects/gravix/gravix_message.h"
#include "objects/gravix/ovr_request.h"
#include "objects/rangix/psd_records.h"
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

enum Sel : int32_t {
  kPsdControl = 4,
  kPsdReady,
  kDistanceConnect,
  kDistanceNotify,
  kEventsConnect,
  kEventsNotify,
  kStateConnect,
  kStateNotify,
  kRequestControl,
  kRequestReady,
  kRelayedConnect,
  kRelayedNotify,
  kTimer
};

struct Action {
  uint64_t atUs;
  std::vector<int32_t> words;  // psd: 5 words; gain: 1 word
  bool psd;
};

std::vector<std::string> Split(const std::string& text, char by) {
  std::vector<std::string> parts;
  std::stringstream in(text);
  for (std::string p; std::getline(in, p, by);) parts.push_back(p);
  return parts;
}

std::string Acc(const GravixsensorMessage& m) {
  char text[64];
  std::snprintf(text, sizeof text, "%.2f %.2f %.2f", static_cast<double>(m.acc[0]),
                static_cast<double>(m.acc[1]), static_cast<double>(m.acc[2]));
  return text;
}

class SensingClient : public OObject {
 public:
  [[nodiscard]] OStatus DoInit(const OSystemEvent&) override {
    // A service that cannot be registered is never connected, which is what the run then shows.
    (void)RegisterServiceEntry({myOID_, kPsdControl}, "SensingClient.Psd.PsdCntrl.S");
    (void)RegisterServiceEntry({myOID_, kDistanceConnect}, "SensingClient.Distance.PsdResults.O");
    (void)RegisterServiceEntry({myOID_, kEventsConnect},
                               "SensingClient.Events.GravixsensorMessage.O");
    (void)RegisterServiceEntry({myOID_, kStateConnect},
                               "SensingClient.State.GravixsensorMessage.O");
    (void)RegisterServiceEntry({myOID_, kRequestControl}, "SensingClient.Request.OVRRequest.S");
    (void)RegisterServiceEntry({myOID_, kRelayedConnect}, "SensingClient.Relayed.OVRRequest.O");
    // Set in DoInit, before any connection exists: it cannot be refused.
    (void)psd.SetReadyEntry({myOID_, kPsdReady});
    (void)request.SetReadyEntry({myOID_, kRequestReady});
    (void)distance.SetNotifyEntry({myOID_, kDistanceNotify});
    (void)events.SetNotifyEntry({myOID_, kEventsNotify});
    (void)state.SetNotifyEntry({myOID_, kStateNotify});
    (void)relayed.SetNotifyEntry({myOID_, kRelayedNotify});
    for (const std::string& a : host::loader::ProgramArguments()) Parse(a);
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
    for (OObserver* o : {&distance, &events, &state, &relayed})
      SendReadyBestEffort(*o, objcommASSERT_READY);
    return oSUCCESS;
  }

  void Timer(void*) {
    if (next >= actions.size()) return;
    const Action& a = actions[next++];
    (a.psd ? psdQueue : gainQueue).push_back(a.words);
    Flush();
  }
  void Flush() {
    Send(psd, psdQueue, true);
    Send(request, gainQueue, false);
  }

  void Distance(void* message) {
    ONotifyEvent event = Receive(distance, message);
    // Written through a stream: GCC 12 at -O3 warns falsely (-Wrestrict) on a literal prepended
    // to a temporary string ("psd " + std::to_string(...)).
    std::ostringstream line;
    line << "psd " << event.NumOfData();
    PsdResults r{};
    for (int i = 0; i < event.NumOfData(); ++i) {
      if (!Read(event, i, &r)) return;
      if (i == 0 || i == event.NumOfData() - 1) line << " " << r.frame << ":" << r.value;
    }
    line << " rule " << r.mode << " " << r.th1 << " " << r.th2 << " " << r.th3;
    Print(line.str());
    SendReadyBestEffort(distance, objcommASSERT_READY);
  }
  void Events(void* message) {
    ONotifyEvent event = Receive(events, message);
    for (int i = 0; i < event.NumOfData(); ++i) {
      GravixsensorMessage m;
      if (Read(event, i, &m)) Print("event " + Describe(m));
    }
    SendReadyBestEffort(events, objcommASSERT_READY);
  }
  void State(void* message) {
    ONotifyEvent event = Receive(state, message);
    for (int i = 0; i < event.NumOfData(); ++i) {
      GravixsensorMessage m;
      if (!Read(event, i, &m)) continue;
      ++stateRecords;
      if (m.code != lastState)
        Print("state " + Describe(m) + " after " + std::to_string(stateRecords));
      lastState = m.code;
    }
    SendReadyBestEffort(state, objcommASSERT_READY);
  }
  void Relayed(void* message) {
    ONotifyEvent event = Receive(relayed, message);
    for (int i = 0; i < event.NumOfData(); ++i) {
      OVRRequest r;
      if (Read(event, i, &r)) Print("relayed " + std::to_string(r.code));
    }
    SendReadyBestEffort(relayed, objcommASSERT_READY);
  }

  OSubject psd, request;
  OObserver distance, events, state, relayed;

 private:
  void Parse(const std::string& argument) {
    const std::vector<std::string> p = Split(argument, ':');
    if (p.size() < 3) return;
    Action a{std::strtoull(p[1].c_str(), nullptr, 10) * 1000, {}, p[0] == "psd"};
    for (size_t i = 2; i < p.size(); ++i) a.words.push_back(std::atoi(p[i].c_str()));
    actions.push_back(a);
  }
  void Send(OSubject& subject, std::deque<std::vector<int32_t>>& queue, bool isPsd) {
    if (queue.empty() || !subject.IsAnyReady()) return;
    const std::vector<int32_t> w = queue.front();
    queue.pop_front();
    if (isPsd) {
      PsdCntrl c{};
      c.observer = distance.NotifyEntry();
      c.command = w.size() > 0 ? w[0] : 0;
      c.mode = w.size() > 1 ? w[1] : 0;
      c.th1 = w.size() > 2 ? w[2] : 0;
      c.th2 = w.size() > 3 ? w[3] : 0;
      c.th3 = w.size() > 4 ? w[4] : 0;
      std::memcpy(c.magic, kPsdCntrlMagic, sizeof c.magic);
      // Data dropped before it went and a failed send print their own lines; the next ready goes
      // on.
      (void)subject.SetData(&c, sizeof c);
    } else {
      const OVRRequest r{w.empty() ? 0 : w[0]};
      // Data dropped before it went and a failed send print their own lines; the next ready goes
      // on.
      (void)subject.SetData(&r, sizeof r);
    }
    (void)subject.NotifyObservers();
  }
  ONotifyEvent Receive(OObserver& observer, void* message) {
    ONotifyEvent event;
    // A refused notification leaves the event empty: nothing to read and nothing to hand back.
    (void)observer.NotifyHandler(*static_cast<const ONotifyMessage*>(message), &event);
    return event;
  }
  template <typename T>
  bool Read(const ONotifyEvent& event, int i, T* out) {
    const RCRegion* r = event.RCData(i);
    if (r == nullptr || r->Base() == nullptr || r->Size() < sizeof *out) {
      Print("short record");
      return false;
    }
    std::memcpy(out, r->Base(), sizeof *out);
    return true;
  }
  static std::string Describe(const GravixsensorMessage& m) {
    char code[16];
    std::snprintf(code, sizeof code, "0x%x", static_cast<unsigned>(m.code));
    return std::to_string(m.frame) + " " + code + " " + Acc(m);
  }
  static void Print(const std::string& line) { ConsolePrintf("%s\n", line.c_str()); }

  std::vector<Action> actions;
  size_t next = 0;
  std::deque<std::vector<int32_t>> psdQueue, gainQueue;
  int32_t lastState = -1;
  int stateRecords = 0;
};

SensingClient theClient;

}  // namespace

ObjectEntry ObjectEntryTable[] = {
    QBX_LIFE_CYCLE_ENTRIES(theClient),
    {kPsdControl, &SubjectControlEntry<theClient, &SensingClient::psd>},
    {kPsdReady, &SubjectReadyEntry<theClient, &SensingClient::psd, &SensingClient::Flush>},
    {kDistanceConnect, &ObserverConnectEntry<theClient, &SensingClient::distance>},
    {kDistanceNotify, &MethodEntry<theClient, &SensingClient::Distance>},
    {kEventsConnect, &ObserverConnectEntry<theClient, &SensingClient::events>},
    {kEventsNotify, &MethodEntry<theClient, &SensingClient::Events>},
    {kStateConnect, &ObserverConnectEntry<theClient, &SensingClient::state>},
    {kStateNotify, &MethodEntry<theClient, &SensingClient::State>},
    {kRequestControl, &SubjectControlEntry<theClient, &SensingClient::request>},
    {kRequestReady, &SubjectReadyEntry<theClient, &SensingClient::request, &SensingClient::Flush>},
    {kRelayedConnect, &ObserverConnectEntry<theClient, &SensingClient::relayed>},
    {kRelayedNotify, &MethodEntry<theClient, &SensingClient::Relayed>},
    {kTimer, &MethodEntry<theClient, &SensingClient::Timer>},
    {kEntryTableEnd, &ObjectStartup},
};
