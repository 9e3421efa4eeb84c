// Requests of object processes. Each handler checks the record (sizes, ids, the caller's rights)
// before acting; a malformed request is refused with a status and a log line, never trusted.
#include <algorithm>
#include <cstdint>
#include <cstring>
#include <iterator>

#include "host/kernel/kernel.h"
#include "runtime/kernel/analyzer.h"
#include "runtime/object/entry_table.h"

namespace host::kernel {
namespace {

using wire::Op;

template <typename T>
bool Take(const uint8_t*& body, size_t& size, T* out) {
  if (size < sizeof(T)) return false;
  std::memcpy(out, body, sizeof(T));
  body += sizeof(T);
  size -= sizeof(T);
  return true;
}

bool IsOneWay(uint32_t op) {
  return op == static_cast<uint32_t>(Op::kReply) ||
         op == static_cast<uint32_t>(Op::kEndInvocation) ||
         op == static_cast<uint32_t>(Op::kEndOfStartup) ||
         op == static_cast<uint32_t>(Op::kSendOneWay) ||
         op == static_cast<uint32_t>(Op::kSetTimerOneWay);
}

}  // namespace

// An object can send malformed requests without end; past the first few, a line each would only
// grow the log, so the rest are counted.
void Kernel::Refuse(Object& o, const std::string& why) {
  ++o.refusals;
  if (o.refusals <= kLoggedRefusals) {
    Log(o.program.name + ": refused request: " + why);
  } else if (o.refusals == kLoggedRefusals + 1) {
    Log(o.program.name + ": further refused requests are counted, not logged");
  }
}

void Kernel::LogRefusalCounts() {
  for (auto& o : objects_) {
    if (o->refusals > kLoggedRefusals) {
      Log(o->program.name + ": " + std::to_string(o->refusals) + " requests refused in all");
    }
  }
}

// A request that fails: answered with its status, or, sent one way, refused with a log line. A
// loader sends one way only what its KernelView shows will be taken, so only a loader that breaks
// that rule meets the refusal; nothing goes back, as it expects no answer.
void Kernel::RefuseOrAnswer(Object& o, bool oneWay, int32_t status, const std::string& why) {
  if (oneWay) return Refuse(o, why + " (status " + std::to_string(status) + ", sent one way)");
  AnswerStatus(o, status);
}

wire::KernelView Kernel::ViewOf(const Object& o) const {
  auto room = [](uint64_t limit, uint64_t held) {
    return static_cast<uint32_t>(held >= limit ? 0 : std::min<uint64_t>(limit - held, UINT32_MAX));
  };
  wire::KernelView view{};
  view.nowUs = nowUs_;
  view.generation = generation_;
  view.messageRoom = room(boot_.limits.messages, QueuedFrom(o.oid));
  view.timerRoom = room(boot_.limits.timers, TimersOf(o.oid));
  return view;
}

void Kernel::SetState(Object& o, Object::State state) {
  o.state = state;
  ++generation_;
}

// True when `wanted` goes beyond the limit; the first time for this object and limit, one log line
// names both.
bool Kernel::OverLimit(Object& o, const std::string& what, uint64_t limit, uint64_t wanted) {
  if (wanted <= limit) return false;
  if (o.limitsLogged.insert(what).second) {
    Log(o.program.name + ": over its limit of " + std::to_string(limit) + " " + what);
  }
  return true;
}

uint64_t Kernel::QueuedFrom(OID oid) const {
  return static_cast<uint64_t>(std::count_if(
      queue_.begin(), queue_.end(), [&](const Message& m) { return m.sender.oid == oid; }));
}

uint64_t Kernel::BoxesOf(OID oid) const {
  return static_cast<uint64_t>(std::distance(boxes_.lower_bound({oid, INT32_MIN}),
                                             boxes_.lower_bound({oid + 1, INT32_MIN})));
}

uint64_t Kernel::TimersOf(OID oid) const {
  return static_cast<uint64_t>(std::count_if(
      timers_.begin(), timers_.end(), [&](const auto& t) { return t.second.object == oid; }));
}

void Kernel::Answer(Object& o, const wire::ResultRecord& answer, const void* bytes, size_t size,
                    int fd) {
  wire::ResultRecord result = answer;
  result.view = ViewOf(o);
  uint8_t head[sizeof(wire::PacketHead) + sizeof result];
  wire::PacketHead h{static_cast<uint32_t>(Op::kResult),
                     static_cast<uint32_t>(sizeof result + size)};
  std::memcpy(head, &h, sizeof h);
  std::memcpy(head + sizeof h, &result, sizeof result);
  counters_.Answered(o.inKernel);
  if (o.channel && !o.channel->Send(head, sizeof head, bytes, size, fd)) {
    sendFailed_.push_back(o.oid);
  }
}

void Kernel::AnswerStatus(Object& o, int32_t status) {
  wire::ResultRecord r{};
  r.status = status;
  Answer(o, r);
}

void Kernel::Handle(Object& o, const uint8_t* packet, size_t size) {
  counters_.Request();
  wire::PacketHead head;
  const uint8_t* body = packet;
  if (!Take(body, size, &head)) {
    Refuse(o, "packet shorter than its head");
    AnswerStatus(o, wire::kBadRequest);
    return;
  }
  if (head.size != size) {
    Refuse(o, "packet size " + std::to_string(size) + " differs from its head's " +
                  std::to_string(head.size));
    if (!IsOneWay(head.op)) AnswerStatus(o, wire::kBadRequest);
    return;
  }
  auto op = static_cast<Op>(head.op);
  switch (op) {
    case Op::kCall:
    case Op::kSend:
    case Op::kSendWithRBox:
    case Op::kSendOneWay: return OnMessage(o, op, body, size);
    case Op::kReply: return OnReply(o, body, size);
    case Op::kEndInvocation:
      // The end may carry the invocation's reply (one packet instead of two).
      if (size > 0) OnReply(o, body, size);
      if (Top().origin == Origin::kStartup) Refuse(o, "end of invocation during start-up");
      return EndTop(wire::kNoReply);
    case Op::kEndOfStartup:
      if (Top().origin != Origin::kStartup) {
        Refuse(o, "end of start-up outside start-up");
        return EndTop(wire::kNoReply);
      }
      Log(o.program.name + ": end of start-up");
      return EndTop(wire::kNoReply);
    case Op::kFind: return OnFind(o, body, size);
    case Op::kRegisterEntries: return OnRegisterEntries(o, body, size);
    case Op::kStartupFollowUp: return OnFollowUp(o, body, size);
    case Op::kNewShared:
    case Op::kAllowAttach:
    case Op::kAttach:
    case Op::kDetach:
    case Op::kDeleteShared: return OnRegion(o, op, body, size);
    case Op::kReceive:
    case Op::kCleanRBox:
    case Op::kSetReplyEvent: return OnBox(o, op, body, size);
    case Op::kConsoleWrite:
    case Op::kConsoleRead: return OnConsole(o, op, body, size);
    case Op::kSetTimer:
    case Op::kSetTimerOneWay: return OnTimer(o, op, body, size);
    case Op::kNow: {
      wire::ResultRecord r{};
      r.value = nowUs_;
      return Answer(o, r);
    }
    case Op::kAnalyzer: return OnAnalyzer(o, body, size);
    case Op::kDelete: return AnswerStatus(o, wire::kNotSupported);
    default:
      Refuse(o, "unknown operation " + std::to_string(head.op));
      return AnswerStatus(o, wire::kBadRequest);
  }
}

int32_t Kernel::CheckTarget(OServiceEntry target) const {
  const Object* t = ByOid(target.oid);
  // Only the kernel calls life-cycle entries; a system object that keeps its life cycle apart
  // serves selectors 0-3 as ordinary entries.
  if (target.selector >= kSelectorInit && target.selector <= kSelectorDestroy &&
      !(t && t->lifeCycleApart)) {
    return wire::kReserved;
  }
  if (!t || t->state == Object::State::kDead || t->state == Object::State::kNew || !t->registered) {
    return wire::kNoObject;
  }
  if (!t->selectors.count(target.selector)) return wire::kNoEntry;
  return wire::kOk;
}

void Kernel::OnMessage(Object& o, Op op, const uint8_t* body, size_t size) {
  const bool oneWay = op == Op::kSendOneWay;
  wire::MessageRecord record;
  if (!Take(body, size, &record) || record.messageSize != size || size > wire::kMaxMessage) {
    Refuse(o, "message record of the wrong size");
    if (!oneWay) AnswerStatus(o, wire::kBadRequest);
    return;
  }
  if (int32_t status = CheckTarget(record.target); status != wire::kOk) {
    return RefuseOrAnswer(o, oneWay, status,
                          "send to {" + std::to_string(record.target.oid) + ", " +
                              std::to_string(record.target.selector) + "}");
  }
  Message m;
  m.target = record.target.oid;
  m.selector = record.target.selector;
  m.sender = {o.oid, -1};
  m.bytes.assign(body, body + size);
  if (op == Op::kCall) {
    Object* callee = ByOid(m.target);
    if (callee->onStack) return AnswerStatus(o, wire::kBusy);
    Frame f;
    f.object = m.target;
    f.origin = Origin::kCall;
    f.capacity = std::min(record.replyCapacity, wire::kMaxMessage);
    f.message = std::move(m);
    return Dispatch(std::move(f));
  }
  const ObjectLimits& limits = boot_.limits;
  if (OverLimit(o, "queued messages", limits.messages, QueuedFrom(o.oid) + 1) ||
      (op == Op::kSendWithRBox &&
       OverLimit(o, "reply boxes", limits.replyBoxes, BoxesOf(o.oid) + 1))) {
    return RefuseOrAnswer(o, oneWay, wire::kOverLimit, "send beyond the limit");
  }
  wire::ResultRecord r{};
  if (op == Op::kSendWithRBox) {
    m.hasBox = true;
    m.box = {o.oid, o.nextBox++};
    boxes_[{m.box.owner, m.box.index}] = Box{};
    r.box = m.box;
  }
  queue_.push_back(std::move(m));
  if (!oneWay) Answer(o, r);
}

void Kernel::OnReply(Object& o, const uint8_t* body, size_t size) {
  wire::ReplyRecord record;
  if (!Take(body, size, &record) || record.size != size || size > wire::kMaxMessage) {
    return Refuse(o, "reply record of the wrong size");
  }
  Frame& f = Top();
  bool answerable = f.origin == Origin::kCall || f.origin == Origin::kReceive || f.message.hasBox ||
                    !f.message.kernelCall.empty();
  if (!answerable || f.replied) return Refuse(o, "reply with nothing to answer");
  f.replied = true;
  f.reply.assign(body, body + size);
}

void Kernel::OnFind(Object& o, const uint8_t* body, size_t size) {
  wire::NameRecord record;
  if (!Take(body, size, &record) || size != 0 ||
      std::memchr(record.name, 0, sizeof record.name) == nullptr) {
    Refuse(o, "name record of the wrong size");
    return AnswerStatus(o, wire::kBadRequest);
  }
  Object* t = ByName(record.name);
  if (!t || t->state == Object::State::kDead || t->state == Object::State::kNew) {
    return AnswerStatus(o, wire::kNoObject);
  }
  wire::ResultRecord r{};
  r.entry = {t->oid, -1};
  Answer(o, r);
}

void Kernel::OnRegisterEntries(Object& o, const uint8_t* body, size_t size) {
  wire::EntriesRecord record;
  if (!Take(body, size, &record) || record.count < 0 ||
      static_cast<size_t>(record.count) * sizeof(int32_t) != size) {
    Refuse(o, "entry table record of the wrong size");
    return AnswerStatus(o, wire::kBadRequest);
  }
  auto refuse = [&](const std::string& why) {
    Log(o.program.name + ": entry table refused (" + why + ")");
    AnswerStatus(o, wire::kNotRegistered);
  };
  if (Top().origin != Origin::kStartup || o.registered) return refuse("not in start-up");
  std::set<int32_t> selectors;
  for (int32_t i = 0; i < record.count; ++i) {
    int32_t s;
    std::memcpy(&s, body + 4 * i, sizeof s);
    if (s < 0) return refuse("negative selector " + std::to_string(s));
    if (!selectors.insert(s).second) return refuse("selector " + std::to_string(s) + " twice");
  }
  if ((record.flags & ~wire::kLifeCycleApart) != 0) {
    return refuse("unknown flags " + std::to_string(record.flags));
  }
  o.selectors = std::move(selectors);
  o.lifeCycleApart = record.flags == wire::kLifeCycleApart;
  o.registered = true;
  ++generation_;
  Log(o.program.name + ": entry table registered (" + std::to_string(record.count) + " entries" +
      (o.lifeCycleApart ? ", life cycle apart)" : ")"));
  AnswerStatus(o, wire::kOk);
}

void Kernel::OnFollowUp(Object& o, const uint8_t* body, size_t size) {
  wire::FollowUpRecord record;
  if (!Take(body, size, &record) || size != 0) {
    Refuse(o, "follow-up record of the wrong size");
    return AnswerStatus(o, wire::kBadRequest);
  }
  if (Top().origin != Origin::kStartup || !o.registered || o.followedUp || record.code != 13 ||
      record.count != static_cast<int32_t>(o.selectors.size())) {
    Refuse(o, "start-up follow-up out of order");
    return AnswerStatus(o, wire::kBadRequest);
  }
  o.followedUp = true;
  Log(o.program.name + ": start-up follow-up {13, " + std::to_string(record.count) + "}");
  AnswerStatus(o, wire::kOk);
}

void Kernel::OnRegion(Object& o, Op op, const uint8_t* body, size_t size) {
  wire::RegionRecord record;
  if (!Take(body, size, &record) || size != 0) {
    Refuse(o, "region record of the wrong size");
    return AnswerStatus(o, wire::kBadRequest);
  }
  wire::ResultRecord r{};
  int fd = -1;
  switch (op) {
    case Op::kNewShared: {
      auto usage = regions_.UsageOf(o.oid);
      const ObjectLimits& limits = boot_.limits;
      if (OverLimit(o, "shared regions", limits.regions, usage.count + 1) ||
          (record.size <= SharedRegions::kMaxSize &&
           OverLimit(o, "bytes of shared regions", limits.regionBytes,
                     usage.bytes + record.size))) {
        r.status = wire::kOverLimit;
        break;
      }
      r.status = regions_.Create(o.oid, record.size, record.flags, &r.id, &fd);
      r.value = record.size;
      if (r.status == wire::kNoDescriptors) NoDescriptors(o, regions_.lastError());
      break;
    }
    case Op::kAllowAttach:
      r.status = regions_.Allow(o.oid, record.id, record.who, record.a, record.b);
      break;
    case Op::kAttach:
      r.status = regions_.Attach(o.oid, record.id, record.flags, &fd, &r.value);
      break;
    case Op::kDeleteShared: r.status = regions_.Delete(o.oid, record.id); break;
    default: r.status = wire::kNotSupported;
  }
  Answer(o, r, nullptr, 0, r.status == wire::kOk ? fd : -1);
}

// The robot as a whole is out of descriptors: logged the first time, counted for the end of the
// run and its summary.
void Kernel::NoDescriptors(Object& o, int error) {
  if (descriptorRefusals_++ == 0) {
    Log(o.program.name + ": shared region refused: no descriptor left (" + std::strerror(error) +
        ")");
  }
}

void Kernel::OnBox(Object& o, Op op, const uint8_t* body, size_t size) {
  wire::BoxRecord record;
  if (!Take(body, size, &record) || size != 0) {
    Refuse(o, "reply box record of the wrong size");
    return AnswerStatus(o, wire::kBadRequest);
  }
  auto key = std::make_pair(record.box.owner, record.box.index);
  auto it = boxes_.find(key);
  if (record.box.owner != o.oid || it == boxes_.end()) return AnswerStatus(o, wire::kNoBox);
  if (op == Op::kCleanRBox) {
    boxes_.erase(it);
    return AnswerStatus(o, wire::kOk);
  }
  if (op == Op::kSetReplyEvent) return AnswerStatus(o, wire::kOk);
  Box& box = it->second;
  if (box.state != Box::State::kPending) {
    wire::ResultRecord r{};
    r.status = box.state == Box::State::kFilled ? wire::kOk : box.failure;
    std::vector<uint8_t> bytes = std::move(box.bytes);
    boxes_.erase(it);
    size_t n = r.status == wire::kOk ? std::min<size_t>(bytes.size(), record.capacity) : 0;
    r.size = static_cast<uint32_t>(n);
    return Answer(o, r, bytes.data(), n);
  }
  // Still pending: run the message that carries the box now, if its target can take it.
  auto queued = std::find_if(queue_.begin(), queue_.end(),
                             [&](const Message& m) { return m.hasBox && m.box == record.box; });
  if (queued == queue_.end() || ByOid(queued->target)->onStack) {
    return AnswerStatus(o, wire::kBusy);
  }
  Frame f;
  f.object = queued->target;
  f.origin = Origin::kReceive;
  f.capacity = std::min(record.capacity, wire::kMaxMessage);
  f.message = std::move(*queued);
  queue_.erase(queued);
  Dispatch(std::move(f));
}

void Kernel::OnConsole(Object& o, Op op, const uint8_t* body, size_t size) {
  wire::ConsoleRecord record;
  bool sizeOk =
      Take(body, size, &record) && (op == Op::kConsoleWrite ? record.length == size : size == 0);
  if (!sizeOk) {
    Refuse(o, "console record of the wrong size");
    return AnswerStatus(o, -1);
  }
  if (record.descriptor < 0 || record.descriptor > 2) return AnswerStatus(o, -1);
  if (op == Op::kConsoleWrite) {
    // A write that would go beyond the limit is refused whole, like a full disk.
    if (OverLimit(o, "console bytes", boot_.limits.consoleBytes, o.consoleBytes + size)) {
      return AnswerStatus(o, -1);
    }
    o.consoleBytes += size;
    o.console->Append(reinterpret_cast<const char*>(body), size);
    return AnswerStatus(o, static_cast<int32_t>(size));
  }
  size_t n = std::min<size_t>(record.length, o.input.size() - o.inputPosition);
  wire::ResultRecord r{};
  r.status = static_cast<int32_t>(n);
  r.size = static_cast<uint32_t>(n);
  Answer(o, r, o.input.data() + o.inputPosition, n);
  o.inputPosition += n;
}

void Kernel::OnTimer(Object& o, Op op, const uint8_t* body, size_t size) {
  const bool oneWay = op == Op::kSetTimerOneWay;
  wire::TimerRecord record;
  if (!Take(body, size, &record) || size != 0) {
    Refuse(o, "timer record of the wrong size");
    if (!oneWay) AnswerStatus(o, wire::kBadRequest);
    return;
  }
  if (!o.selectors.count(record.selector) || record.selector <= kSelectorDestroy) {
    return RefuseOrAnswer(o, oneWay, wire::kNoEntry,
                          "timer on selector " + std::to_string(record.selector));
  }
  if (OverLimit(o, "timers", boot_.limits.timers, TimersOf(o.oid) + 1)) {
    return RefuseOrAnswer(o, oneWay, wire::kOverLimit, "timer beyond the limit");
  }
  timers_[{record.timeUs, timerCount_++}] = Timer{o.oid, record.selector};
  if (!oneWay) AnswerStatus(o, wire::kOk);
}

void Kernel::OnAnalyzer(Object& o, const uint8_t* body, size_t size) {
  wire::AnalyzerRecord record;
  if (!Take(body, size, &record) || size != 0) {
    Refuse(o, "analyzer record of the wrong size");
    return AnswerStatus(o, wire::kBadRequest);
  }
  // The host has one execution space, thread and context per object, all numbered by the OID;
  // it has no mutexes, share locks, condition variables, dispatchers or MAV queues.
  wire::ResultRecord r{};
  std::vector<int32_t> list;
  auto live = [&](int32_t oid) {
    const Object* t = ByOid(oid);
    return t && t->state != Object::State::kDead && t->state != Object::State::kNew;
  };
  switch (record.call) {
    case zelko::kAnalyzerGetExecSpaces:
      for (auto& t : objects_) {
        if (live(t->oid)) list.push_back(t->oid);
      }
      break;
    case zelko::kAnalyzerGetThreadsByExecSpace:
      if (!live(record.args[0])) return AnswerStatus(o, wire::kNoObject);
      list.push_back(record.args[0]);
      break;
    case zelko::kAnalyzerGetExecSpaceByThread:
    case zelko::kAnalyzerGetContextByThread:
    case zelko::kAnalyzerGetThreadByContext:
      if (!live(record.args[0])) return AnswerStatus(o, wire::kNoObject);
      r.value = static_cast<uint64_t>(record.args[0]);
      break;
    case zelko::kAnalyzerGetLengthOfMessageQueue:
      if (!live(record.args[0])) return AnswerStatus(o, wire::kNoObject);
      r.value =
          static_cast<uint64_t>(std::count_if(queue_.begin(), queue_.end(), [&](const Message& m) {
            return m.target == record.args[0];
          }));
      break;
    case zelko::kAnalyzerGetNumOfTimeEvents:
      if (!live(record.args[0])) return AnswerStatus(o, wire::kNoObject);
      r.value = static_cast<uint64_t>(std::count_if(timers_.begin(), timers_.end(), [&](auto& t) {
        return t.second.object == record.args[0];
      }));
      break;
    case zelko::kAnalyzerGetDispatchers:
    case zelko::kAnalyzerGetMAVMessageQueues:
    case zelko::kAnalyzerGetMutexes:
    case zelko::kAnalyzerGetShareLocks:
    case zelko::kAnalyzerGetCondVars: break;  // none: an empty list
    default: return AnswerStatus(o, wire::kNotSupported);
  }
  r.value = list.empty() ? r.value : list.size();
  if (record.call == zelko::kAnalyzerGetExecSpaces ||
      record.call == zelko::kAnalyzerGetDispatchers ||
      record.call == zelko::kAnalyzerGetMAVMessageQueues ||
      record.call == zelko::kAnalyzerGetMutexes || record.call == zelko::kAnalyzerGetShareLocks ||
      record.call == zelko::kAnalyzerGetCondVars ||
      record.call == zelko::kAnalyzerGetThreadsByExecSpace) {
    r.value = list.size();
  }
  size_t n = std::min<size_t>(list.size(), record.capacity);
  r.size = static_cast<uint32_t>(n * sizeof(int32_t));
  Answer(o, r, list.data(), r.size);
}

}  // namespace host::kernel
