// Every request of an object process and every refusal, as packet -> what the caller gets (the
// exact status, or no answer at all for a packet sent one way) and the exact log lines. The
// requests run on the in-process harness: A (OID 1) sends them, B (2) is ready, C (3) keeps its
// life cycle apart; every object has registered selectors 0-8.
#include <gtest/gtest.h>

#include <functional>
#include <optional>
#include <sstream>
#include <string>
#include <vector>

#include "runtime/kernel/analyzer.h"
#include "tests/host/kernel/kernel_harness.h"
#include "tests/support/system_boot.h"

namespace host::kernel {
namespace {

using wire::Op;
using Invocation = KernelHarness::Invocation;

// Hands hand-built packets to the kernel's request handler and compares the answer on A's channel
// and the lines added to kernel.log. Small builders make well-formed packets, which Cut and Short
// damage in two different ways; Cases pairs packets with their expected outcome, and
// KernelRequests plays each row on a kernel of its own. Order matters in a run: the limits are set
// before the kernel is built, the invocation starts before the row's own preparation, and the log
// is measured just before the packet goes in. The tests after the table send several packets to
// one kernel to see what a request leaves behind.
constexpr OID kA = 1;
// The numbers follow the order of the programs in KernelHarness::Boot, as ObjectOf takes OID minus
// 1 for the index.
constexpr OID kB = 2;
// The harness keeps the life cycle apart for OID 3 alone, so a send to {kC, 0} is served where one
// to {kB, 0} gets kReserved.
constexpr OID kC = 3;

// A packet: its head, the fixed record of its operation and the bytes that follow.
template <typename Record>
std::vector<uint8_t> Packet(Op op, const Record& record, std::vector<uint8_t> tail = {}) {
  // The record is copied as raw bytes, so it must be trivially copyable, and the tail follows it
  // without a gap.
  std::vector<uint8_t> p(sizeof(wire::PacketHead) + sizeof record + tail.size());
  // The size in the head counts what comes after the head, not the head itself. A message with 4
  // bytes has a record of 16, so its head says 20.
  wire::PacketHead head{static_cast<uint32_t>(op),
                        static_cast<uint32_t>(sizeof record + tail.size())};
  std::memcpy(p.data(), &head, sizeof head);
  std::memcpy(p.data() + sizeof head, &record, sizeof record);
  // An empty vector may give a null data(), which memcpy must not get even for zero bytes.
  if (!tail.empty()) std::memcpy(p.data() + sizeof head + sizeof record, tail.data(), tail.size());
  return p;
}
// For operations that carry no record. No bytes are added for `size`, so a value other than 0
// makes a head that declares more than there is.
std::vector<uint8_t> Bare(Op op, uint32_t size = 0) {
  std::vector<uint8_t> p(sizeof(wire::PacketHead));
  wire::PacketHead head{static_cast<uint32_t>(op), size};
  std::memcpy(p.data(), &head, sizeof head);
  return p;
}
// The same packet with its last `n` bytes cut off, the head unchanged.
std::vector<uint8_t> Cut(std::vector<uint8_t> p, size_t n) {
  // The head now promises more than there is, which is refused before the operation's record is
  // looked at: a send of 20 cut by 1 gives "packet size 19 differs from its head's 20". `n` must
  // not exceed the packet's size.
  p.resize(p.size() - n);
  return p;
}
// The same packet with the head's size covering only what remains of it: a record too short.
std::vector<uint8_t> Short(std::vector<uint8_t> p, size_t n) {
  // With the head corrected below, the packet passes the size check and the refusal has to come
  // from the operation's own record check. Short(sendToB, 8) leaves 12 bytes after the head, fewer
  // than the 16 of a message record. `n` must leave the head whole, as it is read back.
  p.resize(p.size() - n);
  wire::PacketHead head;
  std::memcpy(&head, p.data(), sizeof head);
  head.size -= static_cast<uint32_t>(n);
  std::memcpy(p.data(), &head, sizeof head);
  return p;
}

// The declared byte count and the bytes that follow agree by construction, so the row with a wrong
// count, 8 declared and 2 sent, calls Packet itself.
std::vector<uint8_t> Message(Op op, OServiceEntry to, uint32_t bytes = 4) {
  return Packet(op, wire::MessageRecord{to, bytes, 64}, std::vector<uint8_t>(bytes, 7));
}
// `bytes` is both declared and sent; the same number comes back as the result's size when the
// caller of a Call gets its answer.
std::vector<uint8_t> Reply(uint32_t bytes) {
  return Packet(Op::kReply, wire::ReplyRecord{bytes, 0}, std::vector<uint8_t>(bytes, 1));
}
// The record starts as zeros, so a shorter name ends in one. A name of kNameLength characters
// fills the field and leaves no end, which is the case FindNameWithoutEnd needs; the minimum keeps
// the copy inside the field.
std::vector<uint8_t> Find(const std::string& name) {
  wire::NameRecord record{};
  std::memcpy(record.name, name.data(), std::min(name.size(), sizeof record.name));
  return Packet(Op::kFind, record);
}
// The record holds the number of selectors and the tail the selectors themselves. Cutting 4 bytes
// from Entries({4, 5}) takes one selector away while the count still says 2, hence "wrong size".
std::vector<uint8_t> Entries(std::vector<int32_t> selectors, uint32_t flags = 0) {
  std::vector<uint8_t> tail(selectors.size() * sizeof(int32_t));
  std::memcpy(tail.data(), selectors.data(), tail.size());
  return Packet(Op::kRegisterEntries,
                wire::EntriesRecord{static_cast<int32_t>(selectors.size()), flags}, tail);
}
// One record serves the region operations: a new region gives a size and leaves the id 0, while
// attaching, allowing and deleting give an id and a size of 0.
std::vector<uint8_t> Region(Op op, uint64_t size, int32_t id = 0) {
  return Packet(op, wire::RegionRecord{size, id, 2, 1, 0, 0, 0});
}
// The box names its owner as well as its index, so A can ask for one that belongs to B and has to
// be told kNoBox.
std::vector<uint8_t> Box(Op op, RBoxID box) { return Packet(op, wire::BoxRecord{box, 64, {}}); }
std::vector<uint8_t> Console(Op op, int32_t descriptor, const std::string& text) {
  std::vector<uint8_t> tail(text.begin(), text.end());
  // For a write the length is the number of bytes that follow; for a read nothing follows and it
  // stays 16. The rows that break this rule build their packet without this helper.
  const uint32_t length = op == Op::kConsoleWrite ? static_cast<uint32_t>(text.size()) : 16;
  return Packet(op, wire::ConsoleRecord{descriptor, length}, tail);
}
// Only the selector varies, as the rows are about which entries take a timer: 4 does, 9 is not
// registered, and 3 is a life-cycle entry and gets kNoEntry too.
std::vector<uint8_t> Timer(Op op, int32_t selector) {
  return Packet(op, wire::TimerRecord{1000, selector, 0});
}
// `id` is the object asked about; the rows whose call is about no single object pass 0.
std::vector<uint8_t> Analyzer(int32_t call, int32_t id) {
  return Packet(Op::kAnalyzer, wire::AnalyzerRecord{call, {id, 0, 0}, 8, 0});
}

// One row of the table. The members are filled by position, so a row that needs `before` but no
// limits has to write out the invocation and a nullptr in between.
struct Case {
  const char* name;
  std::vector<uint8_t> packet;
  // For the console this is the number of bytes handled or -1, so 0 is an answer (a read without
  // input) and differs from none.
  std::optional<int32_t> status;  // none: nothing is answered
  std::vector<std::string> log;   // the lines the request adds to kernel.log
  // In a queued invocation nobody waits for a reply, so the rows that reply successfully choose
  // kCall or kInit, and those on the entry table mostly kStartup.
  Invocation invocation = Invocation::kQueued;
  // Changes the default limits before the kernel exists. A limit of 0 allows nothing; it does not
  // mean unlimited. NewSharedTooLarge lowers the byte limit as well: getting kTooLarge without a
  // limit line shows that the largest size is checked first.
  std::function<void(ObjectLimits&)> limits = nullptr;
  // Runs once A is on the stack and before the log is measured, so lines it causes are not counted
  // for the row.
  std::function<void(KernelHarness&)> before = nullptr;
};

// GoogleTest finds this by the type's namespace and prints the row's name; otherwise it would dump
// the bytes of the struct.
void PrintTo(const Case& c, std::ostream* os) { *os << c.name; }

// A in start-up after it registered its nine entries, and after its follow-up.
void Registered(KernelHarness& h) {
  // Starting A in kStartup has cleared both of these. FollowUpBeforeEntries shows why the flag
  // counts: its entry count of 0 would fit the empty table, yet it is refused.
  h.ObjectOf(kA).registered = true;
  // Nine entries, so a follow-up of {13, 9} is taken and {13, 8} is out of order.
  h.ObjectOf(kA).selectors = {0, 1, 2, 3, 4, 5, 6, 7, 8};
}
void FollowedUp(KernelHarness& h) {
  // The follow-up comes after the entry table, so the state must hold both; a second {13, 9} is
  // then refused.
  Registered(h);
  h.ObjectOf(kA).followedUp = true;
}

// The rows queue a message that holds this box and choose sender and target to suit: from B to A
// it counts against A's limit of reply boxes, from A to B it can be cleaned or given a reply
// event, and from A to A the target is already on the stack, so a receive gets kBusy.
const RBoxID kBoxOfA{kA, 1};
const RBoxID kBoxOfB{kB, 1};

// The rows show one rule of the log throughout. A malformed packet is logged whether or not it is
// answered. A well-formed request refused for its target is answered with the status alone, but
// when sent one way it is logged with the status, since the sender gets nothing: selector 9 of B
// gives kNoEntry for a Send and "(status 5, sent one way)" for a SendOneWay. Going over a limit is
// logged either way, and one way adds a second line. Names become part of the test names, so they
// must be unique and made of letters, digits or underscores.
std::vector<Case> Cases() {
  // Entry 4 is the lowest one past the life-cycle selectors 0-3, so a send to it is served unless
  // the row breaks something else.
  const std::vector<uint8_t> sendToB = Message(Op::kSend, {kB, 4});
  return {
      // ---- the packet ----
      {"ShortPacket",
       {1, 0, 0, 0},
       wire::kBadRequest,
       {"A: refused request: packet shorter than its head"}},
      {"SizeDiffersFromHead",
       Cut(sendToB, 1),
       wire::kBadRequest,
       {"A: refused request: packet size 19 differs from its head's 20"}},
      {"SizeDiffersOneWay",
       Cut(Message(Op::kSendOneWay, {kB, 4}), 1),
       std::nullopt,
       {"A: refused request: packet size 19 differs from its head's 20"}},
      {"UnknownOperation",
       Bare(static_cast<Op>(99)),
       wire::kBadRequest,
       {"A: refused request: unknown operation 99"}},
      {"ResultIsNoRequest",
       Bare(Op::kResult),
       wire::kBadRequest,
       {"A: refused request: unknown operation 101"}},
      {"Delete", Bare(Op::kDelete), wire::kNotSupported, {}},
      {"Now", Bare(Op::kNow), wire::kOk, {}},

      // ---- messages ----
      {"SendRecordTooShort",
       Short(sendToB, 8),
       wire::kBadRequest,
       {"A: refused request: message record of the wrong size"}},
      {"SendSizeNotAsDeclared",
       Packet(Op::kSend, wire::MessageRecord{{kB, 4}, 8, 0}, {1, 2}),
       wire::kBadRequest,
       {"A: refused request: message record of the wrong size"}},
      {"SendOneWayMalformed",
       Short(Message(Op::kSendOneWay, {kB, 4}), 8),
       std::nullopt,
       {"A: refused request: message record of the wrong size"}},
      {"SendToLifeCycleEntry", Message(Op::kSend, {kB, 0}), wire::kReserved, {}},
      {"SendOneWayToLifeCycleEntry",
       Message(Op::kSendOneWay, {kB, 0}),
       std::nullopt,
       {"A: refused request: send to {2, 0} (status 16, sent one way)"}},
      {"SendToLifeCycleApart", Message(Op::kSend, {kC, 0}), wire::kOk, {}},
      {"SendToUnknownObject", Message(Op::kSend, {9, 4}), wire::kNoObject, {}},
      {"SendToDeadObject",
       sendToB,
       wire::kNoObject,
       {},
       Invocation::kQueued,
       nullptr,
       [](KernelHarness& h) { h.Kill(kB); }},
      {"SendToUnregisteredSelector", Message(Op::kSend, {kB, 9}), wire::kNoEntry, {}},
      {"SendOneWayToUnregisteredSelector",
       Message(Op::kSendOneWay, {kB, 9}),
       std::nullopt,
       {"A: refused request: send to {2, 9} (status 5, sent one way)"}},
      {"CallToObjectOnTheStack", Message(Op::kCall, {kA, 4}), wire::kBusy, {}},
      {"SendBeyondQueuedMessages",
       sendToB,
       wire::kOverLimit,
       {"A: over its limit of 1 queued messages"},
       Invocation::kQueued,
       [](ObjectLimits& l) { l.messages = 1; },
       [](KernelHarness& h) { h.Queue(kA, kB, 4); }},
      {"SendOneWayBeyondQueuedMessages",
       Message(Op::kSendOneWay, {kB, 4}),
       std::nullopt,
       {"A: over its limit of 0 queued messages",
        "A: refused request: send beyond the limit (status 18, sent one way)"},
       Invocation::kQueued,
       [](ObjectLimits& l) { l.messages = 0; }},
      {"SendWithRBoxBeyondReplyBoxes",
       Message(Op::kSendWithRBox, {kB, 4}),
       wire::kOverLimit,
       {"A: over its limit of 1 reply boxes"},
       Invocation::kQueued,
       [](ObjectLimits& l) { l.replyBoxes = 1; },
       [](KernelHarness& h) { h.Queue(kB, kA, 4, &kBoxOfA); }},
      {"Send", sendToB, wire::kOk, {}},
      {"SendWithRBox", Message(Op::kSendWithRBox, {kB, 4}), wire::kOk, {}},
      {"SendOneWay", Message(Op::kSendOneWay, {kB, 4}), std::nullopt, {}},

      // ---- replies and the end of an invocation (one way) ----
      {"ReplyRecordTooShort",
       Short(Reply(0), 4),
       std::nullopt,
       {"A: refused request: reply record of the wrong size"},
       Invocation::kCall},
      {"ReplySizeNotAsDeclared",
       Packet(Op::kReply, wire::ReplyRecord{9, 0}, {1}),
       std::nullopt,
       {"A: refused request: reply record of the wrong size"},
       Invocation::kCall},
      {"ReplyNobodyWaitsFor",
       Reply(4),
       std::nullopt,
       {"A: refused request: reply with nothing to answer"}},
      {"ReplyToACall", Reply(4), std::nullopt, {}, Invocation::kCall},
      {"ReplyToTheKernel", Reply(8), std::nullopt, {}, Invocation::kInit},
      {"EndInvocationInStartup",
       Bare(Op::kEndInvocation),
       std::nullopt,
       {"A: refused request: end of invocation during start-up"},
       Invocation::kStartup},
      {"EndOfStartupOutsideStartup",
       Bare(Op::kEndOfStartup),
       std::nullopt,
       {"A: refused request: end of start-up outside start-up"}},
      {"EndOfStartup",
       Bare(Op::kEndOfStartup),
       std::nullopt,
       {"A: end of start-up"},
       Invocation::kStartup},

      // ---- find ----
      {"FindNameWithoutEnd",
       Find(std::string(wire::kNameLength, 'x')),
       wire::kBadRequest,
       {"A: refused request: name record of the wrong size"}},
      {"FindUnknownName", Find("Nobody"), wire::kNoObject, {}},
      {"FindDeadObject",
       Find("B"),
       wire::kNoObject,
       {},
       Invocation::kQueued,
       nullptr,
       [](KernelHarness& h) { h.Kill(kB); }},
      {"Find", Find("B"), wire::kOk, {}},

      // ---- the entry table and the start-up follow-up ----
      {"EntriesRecordWrongSize",
       Short(Entries({4, 5}), 4),
       wire::kBadRequest,
       {"A: refused request: entry table record of the wrong size"},
       Invocation::kStartup},
      {"EntriesOutsideStartup",
       Entries({4, 5}),
       wire::kNotRegistered,
       {"A: entry table refused (not in start-up)"}},
      {"EntriesNegativeSelector",
       Entries({4, -1}),
       wire::kNotRegistered,
       {"A: entry table refused (negative selector -1)"},
       Invocation::kStartup},
      {"EntriesSelectorTwice",
       Entries({4, 4}),
       wire::kNotRegistered,
       {"A: entry table refused (selector 4 twice)"},
       Invocation::kStartup},
      {"EntriesUnknownFlags",
       Entries({4}, 2),
       wire::kNotRegistered,
       {"A: entry table refused (unknown flags 2)"},
       Invocation::kStartup},
      {"Entries",
       Entries({4, 5}),
       wire::kOk,
       {"A: entry table registered (2 entries)"},
       Invocation::kStartup},
      {"EntriesLifeCycleApart",
       Entries({0, 4}, wire::kLifeCycleApart),
       wire::kOk,
       {"A: entry table registered (2 entries, life cycle apart)"},
       Invocation::kStartup},
      {"FollowUpRecordWrongSize",
       Short(Packet(Op::kStartupFollowUp, wire::FollowUpRecord{13, 0}), 4),
       wire::kBadRequest,
       {"A: refused request: follow-up record of the wrong size"},
       Invocation::kStartup},
      {"FollowUpBeforeEntries",
       Packet(Op::kStartupFollowUp, wire::FollowUpRecord{13, 0}),
       wire::kBadRequest,
       {"A: refused request: start-up follow-up out of order"},
       Invocation::kStartup},
      {"FollowUpWrongCode",
       Packet(Op::kStartupFollowUp, wire::FollowUpRecord{12, 9}),
       wire::kBadRequest,
       {"A: refused request: start-up follow-up out of order"},
       Invocation::kStartup,
       nullptr,
       Registered},
      {"FollowUpWrongCount",
       Packet(Op::kStartupFollowUp, wire::FollowUpRecord{13, 8}),
       wire::kBadRequest,
       {"A: refused request: start-up follow-up out of order"},
       Invocation::kStartup,
       nullptr,
       Registered},
      {"FollowUpTwice",
       Packet(Op::kStartupFollowUp, wire::FollowUpRecord{13, 9}),
       wire::kBadRequest,
       {"A: refused request: start-up follow-up out of order"},
       Invocation::kStartup,
       nullptr,
       FollowedUp},
      {"FollowUp",
       Packet(Op::kStartupFollowUp, wire::FollowUpRecord{13, 9}),
       wire::kOk,
       {"A: start-up follow-up {13, 9}"},
       Invocation::kStartup,
       nullptr,
       Registered},

      // ---- shared regions ----
      {"RegionRecordWrongSize",
       Short(Region(Op::kNewShared, 4096), 4),
       wire::kBadRequest,
       {"A: refused request: region record of the wrong size"}},
      {"Detach", Region(Op::kDetach, 0, 1), wire::kNotSupported, {}},
      {"NewSharedBeyondRegions",
       Region(Op::kNewShared, 4096),
       wire::kOverLimit,
       {"A: over its limit of 0 shared regions"},
       Invocation::kQueued,
       [](ObjectLimits& l) { l.regions = 0; }},
      {"NewSharedBeyondBytes",
       Region(Op::kNewShared, 8192),
       wire::kOverLimit,
       {"A: over its limit of 4096 bytes of shared regions"},
       Invocation::kQueued,
       [](ObjectLimits& l) { l.regionBytes = 4096; }},
      {"NewSharedTooLarge",
       Region(Op::kNewShared, SharedRegions::kMaxSize + 1),
       wire::kTooLarge,
       {},
       Invocation::kQueued,
       [](ObjectLimits& l) { l.regionBytes = 4096; }},
      {"NewShared", Region(Op::kNewShared, 4096), wire::kOk, {}},
      {"NewSharedPastTheLastId",
       Region(Op::kNewShared, 4096),
       wire::kOverLimit,
       {"A: refused request: new shared region: every region id up to 2147483647 has been given"},
       Invocation::kQueued,
       nullptr,
       [](KernelHarness& h) {
         // Leaves a single id to give, 2147483647; the next line uses it up, so the row's own
         // request finds none.
         h.RegionIdsFrom(INT32_MAX);
         h.Handle(Region(Op::kNewShared, 4096));  // the last id
         // Takes the answer to the preparing request off the channel; otherwise the test would
         // read it as the row's answer. It also closes the descriptor passed with the region.
         h.Drain();
       }},
      {"AttachUnknownRegion", Region(Op::kAttach, 0, 5), wire::kNoRegion, {}},
      {"AllowUnknownRegion", Region(Op::kAllowAttach, 0, 5), wire::kNoRegion, {}},
      {"DeleteUnknownRegion", Region(Op::kDeleteShared, 0, 5), wire::kNoRegion, {}},

      // ---- reply boxes ----
      {"BoxRecordWrongSize",
       Short(Box(Op::kReceive, kBoxOfA), 4),
       wire::kBadRequest,
       {"A: refused request: reply box record of the wrong size"}},
      {"ReceiveUnknownBox", Box(Op::kReceive, kBoxOfA), wire::kNoBox, {}},
      {"ReceiveBoxOfAnother",
       Box(Op::kReceive, kBoxOfB),
       wire::kNoBox,
       {},
       Invocation::kQueued,
       nullptr,
       [](KernelHarness& h) { h.Queue(kB, kC, 4, &kBoxOfB); }},
      {"ReceiveWhileTheTargetWaits",
       Box(Op::kReceive, kBoxOfA),
       wire::kBusy,
       {},
       Invocation::kQueued,
       nullptr,
       [](KernelHarness& h) { h.Queue(kA, kA, 4, &kBoxOfA); }},
      {"CleanBox",
       Box(Op::kCleanRBox, kBoxOfA),
       wire::kOk,
       {},
       Invocation::kQueued,
       nullptr,
       [](KernelHarness& h) { h.Queue(kA, kB, 4, &kBoxOfA); }},
      {"SetReplyEvent",
       Box(Op::kSetReplyEvent, kBoxOfA),
       wire::kOk,
       {},
       Invocation::kQueued,
       nullptr,
       [](KernelHarness& h) { h.Queue(kA, kB, 4, &kBoxOfA); }},

      // ---- the console: -1 for every failure ----
      {"ConsoleRecordWrongSize",
       Packet(Op::kConsoleWrite, wire::ConsoleRecord{1, 5}, {'a'}),
       -1,
       {"A: refused request: console record of the wrong size"}},
      {"ConsoleReadWithBytes",
       Packet(Op::kConsoleRead, wire::ConsoleRecord{0, 5}, {'a'}),
       -1,
       {"A: refused request: console record of the wrong size"}},
      {"ConsoleUnknownDescriptor", Console(Op::kConsoleWrite, 3, "hi"), -1, {}},
      {"ConsoleBeyondBytes",
       Console(Op::kConsoleWrite, 1, "hello"),
       -1,
       {"A: over its limit of 4 console bytes"},
       Invocation::kQueued,
       [](ObjectLimits& l) { l.consoleBytes = 4; }},
      {"ConsoleWrite", Console(Op::kConsoleWrite, 1, "hello"), 5, {}},
      {"ConsoleReadWithoutInput", Console(Op::kConsoleRead, 0, ""), 0, {}},

      // ---- platform timers ----
      {"TimerRecordWrongSize",
       Short(Timer(Op::kSetTimer, 4), 4),
       wire::kBadRequest,
       {"A: refused request: timer record of the wrong size"}},
      {"TimerOneWayMalformed",
       Short(Timer(Op::kSetTimerOneWay, 4), 4),
       std::nullopt,
       {"A: refused request: timer record of the wrong size"}},
      {"TimerOnUnregisteredSelector", Timer(Op::kSetTimer, 9), wire::kNoEntry, {}},
      {"TimerOnLifeCycleEntry", Timer(Op::kSetTimer, 3), wire::kNoEntry, {}},
      {"TimerOneWayOnUnregisteredSelector",
       Timer(Op::kSetTimerOneWay, 9),
       std::nullopt,
       {"A: refused request: timer on selector 9 (status 5, sent one way)"}},
      {"TimerBeyondTimers",
       Timer(Op::kSetTimer, 4),
       wire::kOverLimit,
       {"A: over its limit of 0 timers"},
       Invocation::kQueued,
       [](ObjectLimits& l) { l.timers = 0; }},
      {"TimerOneWayBeyondTimers",
       Timer(Op::kSetTimerOneWay, 4),
       std::nullopt,
       {"A: over its limit of 0 timers",
        "A: refused request: timer beyond the limit (status 18, sent one way)"},
       Invocation::kQueued,
       [](ObjectLimits& l) { l.timers = 0; }},
      {"Timer", Timer(Op::kSetTimer, 4), wire::kOk, {}},
      {"TimerOneWay", Timer(Op::kSetTimerOneWay, 4), std::nullopt, {}},

      // ---- the analyzer ----
      {"AnalyzerRecordWrongSize",
       Short(Analyzer(zelko::kAnalyzerGetExecSpaces, 0), 4),
       wire::kBadRequest,
       {"A: refused request: analyzer record of the wrong size"}},
      {"AnalyzerCallNotOffered",
       Analyzer(zelko::kAnalyzerGetContentsOfExecSpace, kB),
       wire::kNotSupported,
       {}},
      {"AnalyzerUnknownObject",
       Analyzer(zelko::kAnalyzerGetExecSpaceByThread, 9),
       wire::kNoObject,
       {}},
      {"AnalyzerDeadObject",
       Analyzer(zelko::kAnalyzerGetLengthOfMessageQueue, kB),
       wire::kNoObject,
       {},
       Invocation::kQueued,
       nullptr,
       [](KernelHarness& h) { h.Kill(kB); }},
      {"AnalyzerExecSpaces", Analyzer(zelko::kAnalyzerGetExecSpaces, 0), wire::kOk, {}},
      {"AnalyzerMutexes", Analyzer(zelko::kAnalyzerGetMutexes, 0), wire::kOk, {}},
  };
}

// An empty text gives an empty list, which is what a row with {} expects, and the line break at
// the end of the log adds no empty line.
std::vector<std::string> Lines(const std::string& text) {
  std::vector<std::string> lines;
  std::istringstream in(text);
  for (std::string line; std::getline(in, line);) lines.push_back(line);
  return lines;
}

// No state is shared between rows: each run builds its own kernel and harness, so a row may kill
// objects or use up ids freely.
class KernelRequests : public testing::TestWithParam<Case> {};

TEST_P(KernelRequests, AnswerAndLogAsChecked) {
  const Case& c = GetParam();
  ObjectLimits limits;
  // An empty std::function must not be called. The limits are complete before the next line,
  // because Boot copies them into the description the kernel is made from.
  if (c.limits) c.limits(limits);
  Kernel kernel(KernelHarness::Boot(limits));
  const std::string directory = qbxtest::ScratchDirectory();
  KernelHarness h(kernel, directory);
  // Has to come before the preparation: starting A in kStartup clears its table and flags, and
  // would undo what Registered and FollowedUp set.
  h.Start(kA, c.invocation);
  if (c.before) c.before(h);
  // Only the length matters: the row's lines are what stands in the file past this point.
  const std::string logBefore = qbxtest::ReadText(directory + "/kernel.log");

  h.Handle(c.packet);

  // Takes one packet at most, and waits for none: the request has been handled in this same
  // thread, so an answer is already on the channel.
  std::optional<wire::ResultRecord> answer = h.NextResult(kA);
  if (c.status) {
    ASSERT_TRUE(answer.has_value());
    EXPECT_EQ(answer->status, *c.status);
  } else {
    // The message is built only when the check fails, which is when there is an answer to
    // dereference.
    EXPECT_FALSE(answer.has_value()) << "answered with status " << answer->status;
  }
  // The first packet has been read above, so one still there would put later answers out of step
  // with their requests.
  EXPECT_FALSE(h.Answered(kA)) << "a second packet";
  const std::string log = qbxtest::ReadText(directory + "/kernel.log");
  // The whole list is compared, so a line too many, one missing or two in the wrong order all
  // fail.
  EXPECT_EQ(Lines(log.substr(logBefore.size())), c.log);
}

// The row's name stands in for the index GoogleTest would use, so a single request can be picked
// with a test filter.
INSTANTIATE_TEST_SUITE_P(EveryOperation, KernelRequests, testing::ValuesIn(Cases()),
                         [](const auto& info) { return std::string(info.param.name); });

// A request refused by its check leaves the kernel as it was: a second, well-formed request is
// served as if the first had never come.
TEST(KernelRequestChecks, ARefusedRequestChangesNothing) {
  ObjectLimits limits;
  // With room for one message only, a refused send that had been queued after all would make the
  // last one go over the limit.
  limits.messages = 1;
  Kernel kernel(KernelHarness::Boot(limits));
  KernelHarness h(kernel);
  h.Start(kA, Invocation::kQueued);
  // Three refusals at different depths: an entry that is not registered, one that is reserved, and
  // a record too short to be read. The last asks for a reply box, so it would show if an index
  // were used up.
  for (const auto& refused : {Message(Op::kSend, {kB, 9}), Message(Op::kSend, {kB, 0}),
                              Short(Message(Op::kSendWithRBox, {kB, 4}), 8)}) {
    h.Handle(refused);
    // Each answer is read before the next request, so the result read at the end belongs to the
    // last one.
    ASSERT_TRUE(h.NextResult(kA).has_value());
  }
  h.Handle(Message(Op::kSendWithRBox, {kB, 4}));
  std::optional<wire::ResultRecord> sent = h.NextResult(kA);
  ASSERT_TRUE(sent.has_value());
  EXPECT_EQ(sent->status, wire::kOk);
  EXPECT_EQ(sent->box, (RBoxID{kA, 1}));  // the first box the kernel gave A
  EXPECT_EQ(sent->view.messageRoom, 0u);  // its one message is queued: the refused ones were not
}

// A reply box index is never one a box of the object still holds: past the largest, indices start
// over at 1, and an index still in use is passed over.
TEST(KernelRequestChecks, BoxIndicesStartOverPastTheLargestAndPassOverOnesInUse) {
  Kernel kernel(KernelHarness::Boot({}));
  KernelHarness h(kernel);
  const RBoxID pending{kA, 1};
  // The message waits in the queue for B with box 1 of A, which keeps that index in use during the
  // whole test.
  h.Queue(kA, kB, 4, &pending);
  // The next index to be given is the largest; adding 1 to it would overflow, so the kernel has to
  // start over.
  h.ObjectOf(kA).nextBox = INT32_MAX;
  h.Start(kA, Invocation::kQueued);
  std::vector<int32_t> indices;
  // B is never run here, so the boxes handed out stay in use and each round has to find another
  // index.
  for (int i = 0; i < 3; ++i) {
    h.Handle(Message(Op::kSendWithRBox, {kB, 4}));
    std::optional<wire::ResultRecord> sent = h.NextResult(kA);
    ASSERT_TRUE(sent.has_value());
    ASSERT_EQ(sent->status, wire::kOk);
    EXPECT_EQ(sent->box.owner, kA);
    indices.push_back(sent->box.index);
  }
  // The first send takes 2147483647, the second starts over at 1, finds it held by the pending
  // message and takes 2, and the third takes 3.
  EXPECT_EQ(indices, (std::vector<int32_t>{INT32_MAX, 2, 3}));
}

// The answer to a Find names the object; the answer to a Call comes only when the callee ends.
TEST(KernelRequestChecks, PassedRequestsAct) {
  Kernel kernel(KernelHarness::Boot({}));
  KernelHarness h(kernel);
  h.Start(kA, Invocation::kQueued);
  h.Handle(Find("C"));
  std::optional<wire::ResultRecord> found = h.NextResult(kA);
  ASSERT_TRUE(found.has_value());
  // A Find names an object and no entry of it, so the selector is -1.
  EXPECT_EQ(found->entry, (OServiceEntry{kC, -1}));

  // The call puts B on top of A. Handle gives a packet to the object on top, so the reply and the
  // end of invocation below are B's although no line says so.
  h.Handle(Message(Op::kCall, {kB, 4}));
  EXPECT_EQ(h.Top(), kB);
  EXPECT_EQ(h.Depth(), 2u);
  // A caller is held by getting no answer: its result must not be there while B is still on the
  // stack.
  EXPECT_FALSE(h.NextResult(kA).has_value());
  h.Handle(Reply(4));
  // Needed after the reply, since A gets its answer once B's invocation is over.
  h.Handle(Bare(Op::kEndInvocation));
  std::optional<wire::ResultRecord> replied = h.NextResult(kA);
  ASSERT_TRUE(replied.has_value());
  EXPECT_EQ(replied->status, wire::kOk);
  // The 4 bytes B replied with, not the 4 that A sent along with the call.
  EXPECT_EQ(replied->size, 4u);
}

}  // namespace
}  // namespace host::kernel
