// The two object programs of the communication benchmark: one program, two roles by argument.
//
//   source ROUNDS  a subject "Bench.Data.Blob.S" (control 4, ready 5): each ready message it gets
//                  is answered with one 16-byte notify unit; it times the gap between readies
//                  (one notify plus one ready through the kernel) and at the end prints
//                  "rounds N median_ns M p99_ns P msgs_per_s R".
//   sink           an observer "Bench.Data.Blob.O" (connect 4, notify 5) that re-asserts ready,
//                  handing the region back, at once after each notify.
#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <string>
#include <vector>

#include "host/loader/loader.h"
#include "runtime/comm/oobserver.h"
#include "runtime/comm/osubject.h"
#include "runtime/libc/console_stream.h"
#include "runtime/object/entry_glue.h"
#include "runtime/object/entry_table.h"
#include "runtime/object/oobject.h"
#include "runtime/startup/object_startup.h"

namespace {

using Clock = std::chrono::steady_clock;

bool IsSource() {
  const auto& args = host::loader::ProgramArguments();
  return !args.empty() && args[0] == "source";
}

class BenchObject : public OObject {
 public:
  OStatus DoInit(const OSystemEvent&) override {
    if (IsSource()) {
      rounds_ = std::strtol(host::loader::ProgramArguments().at(1).c_str(), nullptr, 10);
      gaps_.reserve(static_cast<size_t>(rounds_));
      (void)subject_.SetReadyEntry({myOID_, 5});  // before any connection: cannot be refused
      return RegisterServiceEntry({myOID_, 4}, "Bench.Data.Blob.S");
    }
    (void)observer_.SetNotifyEntry({myOID_, 5});  // before any connection: cannot be refused
    return RegisterServiceEntry({myOID_, 4}, "Bench.Data.Blob.O");
  }
  OStatus DoStart(const OSystemEvent&) override {
    // A ready that cannot be sent prints why; the bench then ends without its figures.
    if (!IsSource()) (void)observer_.SendReadyAll(objcommASSERT_READY);
    return oSUCCESS;
  }

  // The handlers answer their message themselves, or print why they could not; a failed send
  // prints its lines, and a bench that stops short prints no figures.
  void First(void* message) {
    if (IsSource()) {
      (void)subject_.ControlHandler(*static_cast<OControlMessage*>(message), 0);
    } else {
      (void)observer_.ConnectHandler(*static_cast<OConnectMessage*>(message), 0);
    }
  }

  void Second(void* message) {
    if (!IsSource()) {
      ONotifyEvent event(0);
      (void)observer_.NotifyHandler(*static_cast<ONotifyMessage*>(message), &event);
      (void)observer_.SendReadyAll(objcommASSERT_READY);
      return;
    }
    (void)subject_.ReadyHandler(*static_cast<OReadyMessage*>(message));
    Clock::time_point now = Clock::now();
    if (started_)
      gaps_.push_back(std::chrono::duration_cast<std::chrono::nanoseconds>(now - last_).count());
    if (!started_) first_ = now;
    started_ = true;
    last_ = now;
    if (static_cast<long>(gaps_.size()) >= rounds_) {
      Report(now);
      return;
    }
    char payload[16] = "bench payload";
    (void)subject_.SetData(payload, sizeof payload);
    (void)subject_.NotifyObservers();
  }

 private:
  void Report(Clock::time_point now) {
    std::vector<long long> sorted = gaps_;
    std::sort(sorted.begin(), sorted.end());
    double seconds = std::chrono::duration<double>(now - first_).count();
    ConsolePrintf("rounds %zu median_ns %lld p99_ns %lld msgs_per_s %.0f\n", sorted.size(),
                  sorted[sorted.size() / 2], sorted[sorted.size() * 99 / 100],
                  2.0 * static_cast<double>(sorted.size()) / seconds);
  }

  OSubject subject_;
  OObserver observer_;
  long rounds_ = 0;
  std::vector<long long> gaps_;
  bool started_ = false;
  Clock::time_point first_;
  Clock::time_point last_;
};

BenchObject theObject;

}  // namespace

ObjectEntry ObjectEntryTable[] = {
    QBX_LIFE_CYCLE_ENTRIES(theObject),
    {4, &MethodEntry<theObject, &BenchObject::First>},
    {5, &MethodEntry<theObject, &BenchObject::Second>},
    {kEntryTableEnd, &ObjectStartup},
};
