// The checks of the requests of object processes: the record (sizes, ids), the caller's rights and
// its limits. A check only reads the kernel's state and the packet; what it finds is a verdict,
// and the request acts (requests.cpp) only when the verdict passed.
#include <algorithm>
#include <cstring>

#include "host/common/demand.h"
#include "host/kernel/kernel.h"
#include "runtime/kernel/analyzer.h"
#include "runtime/object/entry_table.h"
#include "runtime/startup/object_startup.h"

namespace host::kernel {
namespace {

using wire::Op;

// Takes the fixed record at the front of the body; false when the body is too short for it.
template <typename T>
bool Take(const uint8_t*& body, size_t& size, T* out) {
  if (size < sizeof(T)) return false;
  std::memcpy(out, body, sizeof(T));
  body += sizeof(T);
  size -= sizeof(T);
  return true;
}

// The operations a process sends are numbered without a gap.
bool IsRequest(uint32_t op) {
  return op >= static_cast<uint32_t>(Op::kCall) && op <= static_cast<uint32_t>(Op::kSetTimerOneWay);
}

// The analyzer's queries about one object, whose id is args[0].
bool AsksAboutAnObject(int32_t call) {
  switch (call) {
    case zelko::kAnalyzerGetThreadsByExecSpace:
    case zelko::kAnalyzerGetExecSpaceByThread:
    case zelko::kAnalyzerGetContextByThread:
    case zelko::kAnalyzerGetThreadByContext:
    case zelko::kAnalyzerGetLengthOfMessageQueue:
    case zelko::kAnalyzerGetNumOfTimeEvents: return true;
    default: return false;
  }
}

// The analyzer's lists of things the host has none of.
bool AsksForNothing(int32_t call) {
  switch (call) {
    case zelko::kAnalyzerGetDispatchers:
    case zelko::kAnalyzerGetMAVMessageQueues:
    case zelko::kAnalyzerGetMutexes:
    case zelko::kAnalyzerGetShareLocks:
    case zelko::kAnalyzerGetCondVars: return true;
    default: return false;
  }
}

}  // namespace

const char* LimitName(Limit limit) {
  switch (limit) {
    case Limit::kRegions: return "shared regions";
    case Limit::kRegionBytes: return "bytes of shared regions";
    case Limit::kMessages: return "queued messages";
    case Limit::kReplyBoxes: return "reply boxes";
    case Limit::kTimers: return "timers";
    case Limit::kConsoleBytes: return "console bytes";
  }
  return "?";
}

uint64_t LimitValue(const ObjectLimits& limits, Limit limit) {
  switch (limit) {
    case Limit::kRegions: return limits.regions;
    case Limit::kRegionBytes: return limits.regionBytes;
    case Limit::kMessages: return limits.messages;
    case Limit::kReplyBoxes: return limits.replyBoxes;
    case Limit::kTimers: return limits.timers;
    case Limit::kConsoleBytes: return limits.consoleBytes;
  }
  return 0;
}

bool Kernel::Beyond(Limit limit, uint64_t wanted) const {
  return wanted > LimitValue(boot_.limits, limit);
}

Verdict Kernel::VerifyPacket(const uint8_t*& body, size_t& size, wire::PacketHead* head) const {
  if (!Take(body, size, head))
    return Verdict::Refused(wire::kBadRequest, "packet shorter than its head");
  if (head->size != size) {
    return Verdict::Refused(wire::kBadRequest, "packet size " + std::to_string(size) +
                                                   " differs from its head's " +
                                                   std::to_string(head->size));
  }
  if (!IsRequest(head->op)) {
    return Verdict::Refused(wire::kBadRequest, "unknown operation " + std::to_string(head->op));
  }
  return Verdict::Pass();
}

// Only the kernel calls life-cycle entries; a system object that keeps its life cycle apart
// serves selectors 0-3 as ordinary entries.
Verdict Kernel::VerifyTarget(OServiceEntry target) const {
  const Object* t = ByOid(target.oid);
  int32_t status = wire::kOk;
  if (target.selector >= kSelectorInit && target.selector <= kSelectorDestroy &&
      !(t && t->lifeCycleApart)) {
    status = wire::kReserved;
  } else if (!t || t->state == Object::State::kDead || t->state == Object::State::kNew ||
             !t->registered) {
    status = wire::kNoObject;
  } else if (!t->selectors.count(target.selector)) {
    status = wire::kNoEntry;
  }
  if (status == wire::kOk) return Verdict::Pass();
  return Verdict::RefusedIfOneWay(status, "send to {" + std::to_string(target.oid) + ", " +
                                              std::to_string(target.selector) + "}");
}

Verdict Kernel::VerifyMessage(const Object& o, Op op, const uint8_t*& body, size_t& size,
                              wire::MessageRecord* record) const {
  if (!Take(body, size, record) || record->messageSize != size || size > wire::kMaxMessage) {
    return Verdict::Refused(wire::kBadRequest, "message record of the wrong size");
  }
  if (Verdict v = VerifyTarget(record->target); !v.Passed()) return v;
  if (op == Op::kCall) {
    // A callee waiting in the stack cannot answer.
    const Object* callee = ByOid(record->target.oid);
    QBX_DEMAND(callee != nullptr);
    if (callee->onStack) return Verdict::Quiet(wire::kBusy);
    return Verdict::Pass();
  }
  if (Beyond(Limit::kMessages, QueuedFrom(o.oid) + 1)) {
    return Verdict::OverLimit(Limit::kMessages, wire::kOverLimit, "send beyond the limit");
  }
  if (op == Op::kSendWithRBox && Beyond(Limit::kReplyBoxes, BoxesOf(o.oid) + 1)) {
    return Verdict::OverLimit(Limit::kReplyBoxes, wire::kOverLimit, "send beyond the limit");
  }
  return Verdict::Pass();
}

// A reply answers the message that started the invocation on top, once, and only when someone
// waits for it.
Verdict Kernel::VerifyReply(const uint8_t*& body, size_t& size, wire::ReplyRecord* record) const {
  if (!Take(body, size, record) || record->size != size || size > wire::kMaxMessage) {
    return Verdict::Refused(wire::kBadRequest, "reply record of the wrong size");
  }
  const Frame& f = stack_.back();
  const bool answerable = f.origin == Origin::kCall || f.origin == Origin::kReceive ||
                          f.message.hasBox || f.message.kernelCall != KernelCall::kNone;
  if (!answerable || f.replied) {
    return Verdict::Refused(wire::kNothingToAnswer, "reply with nothing to answer");
  }
  return Verdict::Pass();
}

Verdict Kernel::VerifyFind(const uint8_t*& body, size_t& size, const Object** target) const {
  wire::NameRecord record;
  if (!Take(body, size, &record) || size != 0 ||
      std::memchr(record.name, 0, sizeof record.name) == nullptr) {
    return Verdict::Refused(wire::kBadRequest, "name record of the wrong size");
  }
  *target = ByName(record.name);
  const Object* t = *target;
  if (!t || t->state == Object::State::kDead || t->state == Object::State::kNew) {
    return Verdict::Quiet(wire::kNoObject);
  }
  return Verdict::Pass();
}

// An entry table is registered once, during start-up: selectors not negative, none twice, and no
// flag but kLifeCycleApart.
Verdict Kernel::VerifyEntries(const Object& o, const uint8_t*& body, size_t& size,
                              wire::EntriesRecord* record, std::set<int32_t>* selectors) const {
  if (!Take(body, size, record) || record->count < 0 ||
      static_cast<size_t>(record->count) * sizeof(int32_t) != size) {
    return Verdict::Refused(wire::kBadRequest, "entry table record of the wrong size");
  }
  auto refused = [](std::string why) {
    return Verdict{wire::kNotRegistered, Verdict::Log::kEntryTable, std::move(why), {}};
  };
  if (stack_.back().origin != Origin::kStartup || o.registered) return refused("not in start-up");
  for (int32_t i = 0; i < record->count; ++i) {
    int32_t s;
    std::memcpy(&s, body + sizeof s * static_cast<size_t>(i), sizeof s);
    if (s < 0) return refused("negative selector " + std::to_string(s));
    if (!selectors->insert(s).second) return refused("selector " + std::to_string(s) + " twice");
  }
  if ((record->flags & ~wire::kLifeCycleApart) != 0) {
    return refused("unknown flags " + std::to_string(record->flags));
  }
  return Verdict::Pass();
}

// The follow-up comes once, in start-up, after the entry table, naming as many entries.
Verdict Kernel::VerifyFollowUp(const Object& o, const uint8_t*& body, size_t& size,
                               wire::FollowUpRecord* record) const {
  if (!Take(body, size, record) || size != 0) {
    return Verdict::Refused(wire::kBadRequest, "follow-up record of the wrong size");
  }
  if (stack_.back().origin != Origin::kStartup || !o.registered || o.followedUp ||
      record->code != kStartupFollowUpCode ||
      record->count != static_cast<int32_t>(o.selectors.size())) {
    return Verdict::Refused(wire::kBadRequest, "start-up follow-up out of order");
  }
  return Verdict::Pass();
}

// The region table checks ids, owners and permissions itself; here the record and the caller's
// limits of regions and their bytes.
Verdict Kernel::VerifyRegion(const Object& o, Op op, const uint8_t*& body, size_t& size,
                             wire::RegionRecord* record) const {
  if (!Take(body, size, record) || size != 0) {
    return Verdict::Refused(wire::kBadRequest, "region record of the wrong size");
  }
  if (op == Op::kDetach) return Verdict::Quiet(wire::kNotSupported);  // the loader detaches
  if (op != Op::kNewShared) return Verdict::Pass();
  const SharedRegions::Usage usage = regions_.UsageOf(o.oid);
  if (Beyond(Limit::kRegions, usage.count + 1)) {
    return Verdict::OverLimit(Limit::kRegions, wire::kOverLimit);
  }
  // A size the table refuses anyway (kTooLarge) does not count against the bytes.
  if (record->size <= SharedRegions::kMaxSize &&
      Beyond(Limit::kRegionBytes, usage.bytes + record->size)) {
    return Verdict::OverLimit(Limit::kRegionBytes, wire::kOverLimit);
  }
  return Verdict::Pass();
}

// A reply box is the caller's own. Receive on a box still pending runs the message that carries
// it now, which its target must be free to take.
Verdict Kernel::VerifyBox(const Object& o, Op op, const uint8_t*& body, size_t& size,
                          wire::BoxRecord* record) const {
  if (!Take(body, size, record) || size != 0) {
    return Verdict::Refused(wire::kBadRequest, "reply box record of the wrong size");
  }
  auto it = boxes_.find({record->box.owner, record->box.index});
  if (record->box.owner != o.oid || it == boxes_.end()) return Verdict::Quiet(wire::kNoBox);
  if (op != Op::kReceive || it->second.state != Box::State::kPending) return Verdict::Pass();
  auto queued = std::find_if(queue_.begin(), queue_.end(),
                             [&](const Message& m) { return m.hasBox && m.box == record->box; });
  if (queued == queue_.end()) return Verdict::Quiet(wire::kBusy);  // its message runs now
  const Object* target = ByOid(queued->target);
  QBX_DEMAND(target != nullptr);
  if (target->onStack) return Verdict::Quiet(wire::kBusy);
  return Verdict::Pass();
}

// Console requests answer -1 for every failure, as a file descriptor would.
Verdict Kernel::VerifyConsole(const Object& o, Op op, const uint8_t*& body, size_t& size,
                              wire::ConsoleRecord* record) const {
  const bool sizeOk =
      Take(body, size, record) && (op == Op::kConsoleWrite ? record->length == size : size == 0);
  if (!sizeOk) return Verdict::Refused(-1, "console record of the wrong size");
  if (record->descriptor < 0 || record->descriptor > 2) return Verdict::Quiet(-1);
  // A write that would go beyond the limit is refused whole, like a full disk.
  if (op == Op::kConsoleWrite && Beyond(Limit::kConsoleBytes, o.consoleBytes + size)) {
    return Verdict::OverLimit(Limit::kConsoleBytes, -1);
  }
  return Verdict::Pass();
}

// A timer wakes one of the caller's own registered entries, never a life-cycle one.
Verdict Kernel::VerifyTimer(const Object& o, const uint8_t*& body, size_t& size,
                            wire::TimerRecord* record) const {
  if (!Take(body, size, record) || size != 0) {
    return Verdict::Refused(wire::kBadRequest, "timer record of the wrong size");
  }
  if (!o.selectors.count(record->selector) || record->selector <= kSelectorDestroy) {
    return Verdict::RefusedIfOneWay(wire::kNoEntry,
                                    "timer on selector " + std::to_string(record->selector));
  }
  if (Beyond(Limit::kTimers, TimersOf(o.oid) + 1)) {
    return Verdict::OverLimit(Limit::kTimers, wire::kOverLimit, "timer beyond the limit");
  }
  return Verdict::Pass();
}

// The host answers the queries it has something to answer with: about a live object, or a list.
Verdict Kernel::VerifyAnalyzer(const uint8_t*& body, size_t& size,
                               wire::AnalyzerRecord* record) const {
  if (!Take(body, size, record) || size != 0) {
    return Verdict::Refused(wire::kBadRequest, "analyzer record of the wrong size");
  }
  if (AsksAboutAnObject(record->call)) {
    const Object* t = ByOid(record->args[0]);
    if (!t || t->state == Object::State::kDead || t->state == Object::State::kNew) {
      return Verdict::Quiet(wire::kNoObject);
    }
    return Verdict::Pass();
  }
  if (record->call == zelko::kAnalyzerGetExecSpaces || AsksForNothing(record->call)) {
    return Verdict::Pass();
  }
  return Verdict::Quiet(wire::kNotSupported);
}

}  // namespace host::kernel
