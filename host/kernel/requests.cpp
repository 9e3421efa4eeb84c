// Requests of object processes. Each request is checked first (request_checks.cpp: the record,
// the caller's rights and limits); one that fails its check is rejected as its verdict says and
// changes nothing, one that passes is acted on here.
#include <unistd.h>

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <iterator>
#include <limits>
#include <set>

#include "host/common/demand.h"
#include "host/common/posix_call.h"
#include "host/kernel/kernel.h"
#include "runtime/kernel/analyzer.h"
#include "runtime/object/entry_table.h"

namespace host::kernel {
namespace {

using wire::Op;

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

// A request that failed its check: the limit it would cross named once, the refusal logged as the
// verdict says, and the status answered unless the request came one way. A loader sends one way
// only what its KernelView shows will be taken, so only a loader that breaks that rule meets a
// refusal of that kind; nothing goes back, as it expects no answer.
void Kernel::Reject(Object& o, bool oneWay, const Verdict& verdict) {
  if (verdict.limit) LogOverLimit(o, *verdict.limit);
  switch (verdict.log) {
    case Verdict::Log::kNone: break;
    case Verdict::Log::kRefusal: Refuse(o, verdict.why); break;
    case Verdict::Log::kRefusalIfOneWay:
      if (oneWay) {
        Refuse(o, verdict.why + " (status " + std::to_string(verdict.status) + ", sent one way)");
      }
      break;
    case Verdict::Log::kEntryTable:
      Log(o.program.name + ": entry table refused (" + verdict.why + ")");
      break;
  }
  if (!oneWay) AnswerStatus(o, verdict.status);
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

// The first time an object runs into a limit, one log line names both.
void Kernel::LogOverLimit(Object& o, Limit limit) {
  if (!o.limitsLogged.insert(limit).second) return;
  Log(o.program.name + ": over its limit of " + std::to_string(LimitValue(boot_.limits, limit)) +
      " " + LimitName(limit));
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
  wire::PacketHead head{};
  const uint8_t* body = packet;
  if (Verdict v = VerifyPacket(body, size, &head); !v.Passed()) {
    return Reject(o, IsOneWay(head.op), v);
  }
  const auto op = static_cast<Op>(head.op);
  switch (op) {
    case Op::kCall:
    case Op::kSend:
    case Op::kSendWithRBox:
    case Op::kSendOneWay: return OnMessage(o, op, body, size);
    case Op::kReply: return OnReply(o, body, size);
    case Op::kEndInvocation: return OnEndInvocation(o, body, size);
    case Op::kEndOfStartup: return OnEndOfStartup(o);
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
    case Op::kInvoke:
    case Op::kResult:
    case Op::kLifeCycle: break;
  }
  QBX_DEMAND(!"an operation that passed its check has a handler");
}

void Kernel::OnMessage(Object& o, Op op, const uint8_t* body, size_t size) {
  const bool oneWay = op == Op::kSendOneWay;
  wire::MessageRecord record;
  if (Verdict v = VerifyMessage(o, op, body, size, &record); !v.Passed()) {
    return Reject(o, oneWay, v);
  }
  Message m;
  m.target = record.target.oid;
  m.selector = record.target.selector;
  m.sender = {o.oid, -1};
  m.bytes.assign(body, body + size);
  if (op == Op::kCall) {
    Frame f;
    f.object = m.target;
    f.origin = Origin::kCall;
    f.capacity = std::min(record.replyCapacity, wire::kMaxMessage);
    f.message = std::move(m);
    return Dispatch(std::move(f));
  }
  wire::ResultRecord r{};
  if (op == Op::kSendWithRBox) {
    m.hasBox = true;
    m.box = {o.oid, NewBoxIndex(o)};
    boxes_[{m.box.owner, m.box.index}] = Box{};
    r.box = m.box;
  }
  queue_.push_back(std::move(m));
  if (!oneWay) Answer(o, r);
}

// Indices count up from 1 and start over at 1 past the largest; an index a box of the object
// still holds is passed over. The object holds at most its limit of boxes, far fewer than there
// are indices, so a free one is found.
int32_t Kernel::NewBoxIndex(Object& o) {
  for (;;) {
    const int32_t index = o.nextBox;
    o.nextBox = index >= INT32_MAX || index < 1 ? 1 : index + 1;
    if (index >= 1 && boxes_.count({o.oid, index}) == 0) return index;
  }
}

void Kernel::OnReply(Object& o, const uint8_t* body, size_t size) {
  wire::ReplyRecord record;
  if (Verdict v = VerifyReply(body, size, &record); !v.Passed()) return Reject(o, true, v);
  Frame& f = Top();
  f.replied = true;
  f.reply.assign(body, body + size);
}

// The invocation ends whatever came with the end; a start-up must end with kEndOfStartup, and one
// that does not is named in the log.
void Kernel::OnEndInvocation(Object& o, const uint8_t* body, size_t size) {
  if (size > 0) OnReply(o, body, size);  // the end may carry the reply: one packet instead of two
  if (Top().origin == Origin::kStartup) Refuse(o, "end of invocation during start-up");
  EndTop(wire::kNoReply);
}

void Kernel::OnEndOfStartup(Object& o) {
  if (Top().origin != Origin::kStartup) {
    Refuse(o, "end of start-up outside start-up");
  } else {
    Log(o.program.name + ": end of start-up");
  }
  EndTop(wire::kNoReply);
}

void Kernel::OnFind(Object& o, const uint8_t* body, size_t size) {
  const Object* t = nullptr;
  if (Verdict v = VerifyFind(body, size, &t); !v.Passed()) return Reject(o, false, v);
  wire::ResultRecord r{};
  r.entry = {t->oid, -1};
  Answer(o, r);
}

void Kernel::OnRegisterEntries(Object& o, const uint8_t* body, size_t size) {
  wire::EntriesRecord record;
  std::set<int32_t> selectors;
  if (Verdict v = VerifyEntries(o, body, size, &record, &selectors); !v.Passed()) {
    return Reject(o, false, v);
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
  if (Verdict v = VerifyFollowUp(o, body, size, &record); !v.Passed()) return Reject(o, false, v);
  o.followedUp = true;
  Log(o.program.name + ": start-up follow-up {" + std::to_string(record.code) + ", " +
      std::to_string(record.count) + "}");
  AnswerStatus(o, wire::kOk);
}

// The region table answers for ids, owners and permissions (shared_regions.h).
void Kernel::OnRegion(Object& o, Op op, const uint8_t* body, size_t size) {
  wire::RegionRecord record;
  if (Verdict v = VerifyRegion(o, op, body, size, &record); !v.Passed()) {
    return Reject(o, false, v);
  }
  wire::ResultRecord r{};
  int fd = -1;
  if (op == Op::kNewShared) {
    r.status = regions_.Create(o.oid, record.size, record.flags, &r.id, &fd);
    r.value = record.size;
    if (r.status == wire::kOverLimit) {
      Refuse(o, "new shared region: every region id up to " +
                    std::to_string(std::numeric_limits<MemoryRegionID>::max()) + " has been given");
    }
  } else if (op == Op::kAllowAttach) {
    r.status = regions_.Allow(o.oid, record.id, record.who, record.a, record.b);
  } else if (op == Op::kAttach) {
    return AttachRegion(o, record);
  } else {
    QBX_DEMAND(op == Op::kDeleteShared);
    r.status = regions_.Delete(o.oid, record.id);
  }
  if (r.status == wire::kNoDescriptors) NoDescriptors(o, regions_.lastError());
  Answer(o, r, nullptr, 0, r.status == wire::kOk ? fd : -1);
}

// An attach passes a descriptor of its own (read only for flag 1), closed once passed. It is
// taken from the kernel's reserve while there is one, so that a region made before the
// descriptors ran out stays attachable.
void Kernel::AttachRegion(Object& o, const wire::RegionRecord& record) {
  const bool borrowed = reserve_.held() > 0;
  if (borrowed) reserve_.Release(1);
  wire::ResultRecord r{};
  int fd = -1;
  r.status = regions_.Attach(o.oid, record.id, record.flags, &fd, &r.value);
  if (r.status == wire::kNoDescriptors) NoDescriptors(o, regions_.lastError());
  Answer(o, r, nullptr, 0, fd);
  if (fd != -1) QBX_POSIX_CALL(close(fd));
  if (borrowed) reserve_.Hold(1);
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
  if (Verdict v = VerifyBox(o, op, body, size, &record); !v.Passed()) return Reject(o, false, v);
  auto it = boxes_.find({record.box.owner, record.box.index});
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
  // Still pending: the message that carries the box runs now.
  auto queued = std::find_if(queue_.begin(), queue_.end(),
                             [&](const Message& m) { return m.hasBox && m.box == record.box; });
  QBX_DEMAND(queued != queue_.end());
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
  if (Verdict v = VerifyConsole(o, op, body, size, &record); !v.Passed()) {
    return Reject(o, false, v);
  }
  if (op == Op::kConsoleWrite) {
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
  if (Verdict v = VerifyTimer(o, body, size, &record); !v.Passed()) return Reject(o, oneWay, v);
  timers_[{record.timeUs, timerCount_++}] = Timer{o.oid, record.selector};
  if (!oneWay) AnswerStatus(o, wire::kOk);
}

// The host has one execution space, thread and context per object, all numbered by the OID;
// it has no mutexes, share locks, condition variables, dispatchers or MAV queues.
void Kernel::OnAnalyzer(Object& o, const uint8_t* body, size_t size) {
  wire::AnalyzerRecord record;
  if (Verdict v = VerifyAnalyzer(body, size, &record); !v.Passed()) return Reject(o, false, v);
  const int32_t id = record.args[0];
  wire::ResultRecord r{};
  std::vector<int32_t> list;
  bool isList = true;
  switch (record.call) {
    case zelko::kAnalyzerGetExecSpaces:
      for (auto& t : objects_) {
        if (t->state != Object::State::kDead && t->state != Object::State::kNew) {
          list.push_back(t->oid);
        }
      }
      break;
    case zelko::kAnalyzerGetThreadsByExecSpace: list.push_back(id); break;
    case zelko::kAnalyzerGetExecSpaceByThread:
    case zelko::kAnalyzerGetContextByThread:
    case zelko::kAnalyzerGetThreadByContext:
      r.value = static_cast<uint64_t>(id);
      isList = false;
      break;
    case zelko::kAnalyzerGetLengthOfMessageQueue:
      r.value = static_cast<uint64_t>(std::count_if(
          queue_.begin(), queue_.end(), [&](const Message& m) { return m.target == id; }));
      isList = false;
      break;
    case zelko::kAnalyzerGetNumOfTimeEvents:
      r.value = static_cast<uint64_t>(std::count_if(
          timers_.begin(), timers_.end(), [&](const auto& t) { return t.second.object == id; }));
      isList = false;
      break;
    default: break;  // a list of what the host has none of: empty
  }
  if (isList) r.value = list.size();
  size_t n = std::min<size_t>(list.size(), record.capacity);
  r.size = static_cast<uint32_t>(n * sizeof(int32_t));
  Answer(o, r, list.data(), r.size);
}

}  // namespace host::kernel
