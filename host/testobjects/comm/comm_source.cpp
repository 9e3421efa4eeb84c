// comm_source: a test object with one subject, "Src.Data.Blob.S" (control 4, ready 5), that queues
// one notify cycle per timer tick (entry 6, every 8 ms of virtual time).
//
// Each cycle queues `items` data (each a separate region holding the text "c<cycle>i<item>") and
// closes the unit. Arguments: items:N (1), cycles:N (6), buffer:N (SetBufferSize), unitsize:N
// (SetNotifyUnitSize), open:N (on cycle 1, queue N data without closing a unit).
// Prints: the raw control messages (words in hex), every non-zero data status, and after each
// ready message the observer's ready state and how many sent regions it still holds.
#include <cstdio>
#include <string>

#include "host/testobjects/comm/test_args.h"
#include "runtime/comm/osubject.h"
#include "runtime/libc/console_stream.h"
#include "runtime/object/entry_glue.h"
#include "runtime/object/entry_table.h"
#include "runtime/object/oobject.h"
#include "runtime/startup/object_startup.h"

namespace args = host::testobjects::comm;

namespace {

constexpr int32_t kControl = 4;
constexpr int32_t kReady = 5;
constexpr int32_t kTick = 6;
constexpr uint64_t kPeriodUs = 8000;

void PrintWords(const char* what, const void* message, int words) {
  std::string line = what;
  for (int i = 0; i < words; ++i) {
    char word[12];
    std::snprintf(word, sizeof word, " %08x", static_cast<uint32_t>(MessageWord(message, i)));
    line += word;
  }
  ConsolePrintf("%s\n", line.c_str());
}

class Source : public OObject {
 public:
  [[nodiscard]] OStatus DoInit(const OSystemEvent&) override {
    // Set in DoInit, before any connection exists: it cannot be refused.
    (void)subject_.SetReadyEntry({myOID_, kReady});
    // Set in DoInit, before any connection exists: they cannot be refused.
    if (long n = args::Arg("buffer", 0)) (void)subject_.SetBufferSize(static_cast<unsigned>(n));
    if (long n = args::Arg("unitsize", 0))
      (void)subject_.SetNotifyUnitSize(static_cast<unsigned>(n));
    OStatus status = RegisterServiceEntry({myOID_, kControl}, "Src.Data.Blob.S");
    ConsolePrintf("register Src.Data.Blob.S: %d\n", status);
    return oSUCCESS;
  }
  [[nodiscard]] OStatus DoStart(const OSystemEvent&) override {
    args::WakeAfter(kPeriodUs, kTick);
    return oSUCCESS;
  }

  void Control(void* message) {
    PrintWords("control", message, 7);
    // The handler answers the message itself, or prints why it could not.
    (void)subject_.ControlHandler(*static_cast<OControlMessage*>(message), 0);
  }

  void Ready(void* message) {
    // The handler answers the message itself, or prints why it could not.
    (void)subject_.ReadyHandler(*static_cast<OReadyMessage*>(message));
    for (const OObserverInfo& info : subject_) {
      ConsolePrintf("after ready: observer %d ready %d holds %zu\n", info.Entry().oid, info.Ready(),
                    info.Record().sent.size());
    }
  }

  void Tick(void*) {
    ++cycle_;
    const long items =
        cycle_ == 1 && args::Arg("open", 0) > 0 ? args::Arg("open", 0) : args::Arg("items", 1);
    for (long i = 0; i < items; ++i) {
      // Appended rather than "c" + to_string(...): GCC 12 at -O3 warns falsely (-Wrestrict) on a
      // literal prepended to a temporary string.
      std::string text = "c";
      text += std::to_string(cycle_) + "i" + std::to_string(i);
      OStatus status = subject_.SetData(text.c_str(), static_cast<unsigned>(text.size() + 1));
      if (status != 0) ConsolePrintf("cycle %d item %ld: SetData %d\n", cycle_, i, status);
    }
    if (!(cycle_ == 1 && args::Arg("open", 0) > 0)) {
      OStatus status = subject_.NotifyObservers();
      if (status != 0) ConsolePrintf("cycle %d: NotifyObservers %d\n", cycle_, status);
    }
    if (cycle_ < args::Arg("cycles", 6)) args::WakeAfter(kPeriodUs, kTick);
  }

 private:
  OSubject subject_;
  int cycle_ = 0;
};

Source theSource;

}  // namespace

ObjectEntry ObjectEntryTable[] = {
    QBX_LIFE_CYCLE_ENTRIES(theSource),
    {kControl, &MethodEntry<theSource, &Source::Control>},
    {kReady, &MethodEntry<theSource, &Source::Ready>},
    {kTick, &MethodEntry<theSource, &Source::Tick>},
    {kEntryTableEnd, &ObjectStartup},
};
