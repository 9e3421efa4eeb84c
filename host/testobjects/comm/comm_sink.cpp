// comm_sink: a test object with one observer, "Dst.Data.Blob.O" (connect 4, notify 5; timer 6).
// It asserts ready at Start and again after each notify.
//
// Arguments: skip:N (observer skip before connecting); keep:I (keeps item I of the first notify
// and lets it go at the second); hold:N (keeps every region of the first N notifies and lets them
// all go at notify N); delay:N (re-asserts N timer ticks of 8 ms after a notify instead of at
// once); deassert:K (deasserts after notify K and asserts again two ticks later); twice (registers
// twice, to show the lookup being retried); places (prints after each notify where its items lie).
// Prints: the raw connect message (words in hex), the subject it connected to, and each notify's
// items; with places, "places N:" and per item "new" for a place (region and offset) no earlier
// notify used or "again" for one the subject has used before.
#include <cstdio>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include "host/testobjects/comm/test_args.h"
#include "runtime/comm/oobserver.h"
#include "runtime/libc/console_stream.h"
#include "runtime/object/entry_glue.h"
#include "runtime/object/entry_table.h"
#include "runtime/object/oobject.h"
#include "runtime/startup/object_startup.h"

namespace args = host::testobjects::comm;

namespace {

constexpr int32_t kConnect = 4;
constexpr int32_t kNotify = 5;
constexpr int32_t kTick = 6;
constexpr uint64_t kPeriodUs = 8000;

class Sink : public OObject {
 public:
  [[nodiscard]] OStatus DoInit(const OSystemEvent&) override {
    // Set in DoInit, before any connection exists: it cannot be refused.
    (void)observer_.SetNotifyEntry({myOID_, kNotify});
    (void)observer_.SetSkip(static_cast<uint32_t>(args::Arg("skip", 0)));
    int times = args::Flag("twice") ? 2 : 1;
    for (int i = 0; i < times; ++i) {
      OStatus status = RegisterServiceEntry({myOID_, kConnect}, "Dst.Data.Blob.O");
      ConsolePrintf("register Dst.Data.Blob.O: %d\n", status);
    }
    return oSUCCESS;
  }
  [[nodiscard]] OStatus DoStart(const OSystemEvent&) override {
    SendReadyBestEffort(observer_, objcommASSERT_READY);
    return oSUCCESS;
  }

  void Connect(void* message) {
    std::string line = "connect";
    for (int i = 0; i < 6; ++i) {
      char word[12];
      std::snprintf(word, sizeof word, " %08x", static_cast<uint32_t>(MessageWord(message, i)));
      line += word;
    }
    ConsolePrintf("%s\n", line.c_str());
    // The handler answers the message itself, or prints why it could not.
    (void)observer_.ConnectHandler(*static_cast<OConnectMessage*>(message), 0);
    for (const OSubjectInfo& s : observer_) {
      ConsolePrintf("subject ready entry %d,%d version %d\n", s.readyEntry.oid,
                    s.readyEntry.selector, s.version);
    }
  }

  void Notify(void* message) {
    ONotifyEvent event(0);
    OStatus status = observer_.NotifyHandler(*static_cast<ONotifyMessage*>(message), &event);
    ++notifies_;
    std::string line = "notify " + std::to_string(notifies_) + ": " +
                       std::to_string(event.NumOfData()) + " items " +
                       std::to_string(event.NumOfNotify()) + " units:";
    for (int i = 0; i < event.NumOfData(); ++i) {
      const char* text = static_cast<const char*>(event.Data(i));
      line += std::string(" ") + (text ? text : "-");
    }
    if (status != 0) line += " status " + std::to_string(status);
    ConsolePrintf("%s\n", line.c_str());
    if (args::Flag("places")) Places(*static_cast<const ONotifyMessage*>(message), event);

    Keep(event);
    if (notifies_ == args::Arg("deassert", 0)) {
      SendReadyBestEffort(observer_, objcommDEASSERT_READY);
      ticksToReady_ = 2;
      args::WakeAfter(kPeriodUs, kTick);
    } else if (long delay = args::Arg("delay", 0)) {
      ticksToReady_ = static_cast<int>(delay);
      args::WakeAfter(kPeriodUs, kTick);
    } else {
      SendReadyBestEffort(observer_, objcommASSERT_READY);
    }
  }

  void Tick(void*) {
    if (--ticksToReady_ > 0) {
      args::WakeAfter(kPeriodUs, kTick);
    } else {
      SendReadyBestEffort(observer_, objcommASSERT_READY);
    }
  }

 private:
  void Places(const ONotifyMessage& message, const ONotifyEvent& event) {
    std::string line = "places " + std::to_string(notifies_) + ":";
    for (int i = 0; i < event.NumOfData() && i < static_cast<int>(objcommMAX_ITEMS); ++i) {
      const bool fresh = places_.insert({message.items[i].memID, message.items[i].offset}).second;
      line += fresh ? " new" : " again";
    }
    ConsolePrintf("%s\n", line.c_str());
  }

  // The regions the object holds beyond the observer's own reference.
  void Keep(const ONotifyEvent& event) {
    const long keep = args::Arg("keep", -1);
    const long hold = args::Arg("hold", 0);
    if (notifies_ == 1 && keep >= 0) Hold(event.RCData(static_cast<int>(keep)));
    if (notifies_ < hold) {
      for (int i = 0; i < event.NumOfData(); ++i) Hold(event.RCData(i));
    }
    if ((keep >= 0 && notifies_ == 2) || (hold > 0 && notifies_ == hold)) {
      ConsolePrintf("letting go of %zu regions\n", held_.size());
      for (RCRegion* r : held_) r->RemoveReference();
      held_.clear();
    }
  }
  void Hold(RCRegion* region) {
    if (region == nullptr) return;
    region->AddReference();
    held_.push_back(region);
  }

  OObserver observer_;
  int notifies_ = 0;
  int ticksToReady_ = 0;
  std::vector<RCRegion*> held_;
  std::set<std::pair<MemoryRegionID, uint32_t>> places_;
};

Sink theSink;

}  // namespace

ObjectEntry ObjectEntryTable[] = {
    QBX_LIFE_CYCLE_ENTRIES(theSink),
    {kConnect, &MethodEntry<theSink, &Sink::Connect>},
    {kNotify, &MethodEntry<theSink, &Sink::Notify>},
    {kTick, &MethodEntry<theSink, &Sink::Tick>},
    {kEntryTableEnd, &ObjectStartup},
};
