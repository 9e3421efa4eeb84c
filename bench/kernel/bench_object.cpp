// zelko_benchobject: the two ends of the kernel benchmark.
//   server          entry 4 replies the first word it gets; entry 5 sends {1} back to the
//                   sender's entry 6 (the other half of a Send ping-pong)
//   client PEER N   at Start: N timed Call round trips to PEER's entry 4, then N timed Send
//                   ping-pongs (Send to PEER's entry 5, which sends back to our entry 6); prints
//                   "call MEDIAN P99" and "send MEDIAN P99" in microseconds
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "bench/kernel/stats.h"
#include "host/loader/loader.h"
#include "runtime/kernel/kernel_calls.h"
#include "runtime/libc/console_stream.h"
#include "runtime/object/entry_glue.h"
#include "runtime/object/entry_table.h"
#include "runtime/object/oobject.h"
#include "runtime/startup/object_startup.h"

namespace {

constexpr int kMessageWords = 16;  // 64-byte messages, as in the baselines

// False, with a line naming the request, when it failed: a round trip that failed has no time.
bool Done(OStatus status, const char* request) {
  if (status == oSUCCESS) return true;
  ConsolePrintf("bench object: %s failed with status %d\n", request, static_cast<int>(status));
  return false;
}

class BenchObject : public OObject {
 public:
  OStatus DoStart(const OSystemEvent&) override {
    const auto& args = host::loader::ProgramArguments();
    if (args.size() != 3 || args[0] != "client") return oSUCCESS;
    if (!Done(Find(args[1].c_str(), &peer_), "Find")) return oFAIL;
    rounds_ = std::atoi(args[2].c_str());
    uint32_t message[kMessageWords] = {1};
    uint32_t reply[kMessageWords] = {};
    std::vector<uint64_t> calls;
    for (int i = 0; i < rounds_; ++i) {
      uint64_t t0 = NowNs();
      if (!Done(Call({peer_.oid, 4}, message, sizeof message, reply, sizeof reply), "Call")) {
        return oFAIL;
      }
      calls.push_back(NowNs() - t0);
    }
    Print("call", calls);
    sendStart_ = NowNs();
    return Done(Send({peer_.oid, 5}, message, sizeof message), "Send") ? oSUCCESS : oFAIL;
  }

  void Echo(void* message) { Done(Reply(message, 4), "Reply"); }

  void Ping(void*) {
    OServiceEntry sender;
    if (!Done(SenderOfInvocation(&sender), "SenderOfInvocation")) return;
    uint32_t message[kMessageWords] = {1};
    Done(Send({sender.oid, 6}, message, sizeof message), "Send");
  }

  void Pong(void*) {
    sends_.push_back(NowNs() - sendStart_);
    if (static_cast<int>(sends_.size()) == rounds_) {
      Print("send", sends_);
      return;
    }
    uint32_t message[kMessageWords] = {1};
    sendStart_ = NowNs();
    Done(Send({peer_.oid, 5}, message, sizeof message), "Send");
  }

 private:
  static void Print(const char* what, const std::vector<uint64_t>& ns) {
    RoundTrips r = Summarise(ns);
    ConsolePrintf("%s %.2f %.2f\n", what, r.medianUs, r.p99Us);
  }

  OServiceEntry peer_;
  int rounds_ = 0;
  uint64_t sendStart_ = 0;
  std::vector<uint64_t> sends_;
};

BenchObject theObject;

}  // namespace

ObjectEntry ObjectEntryTable[] = {
    QBX_LIFE_CYCLE_ENTRIES(theObject),
    {4, &MethodEntry<theObject, &BenchObject::Echo>},
    {5, &MethodEntry<theObject, &BenchObject::Ping>},
    {6, &MethodEntry<theObject, &BenchObject::Pong>},
    {kEntryTableEnd, &ObjectStartup},
};
