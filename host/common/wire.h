// Records between the kernel and the loader part of each object process. Every packet is a
// PacketHead, then the fixed record of its operation, then the variable bytes that record declares
// (a message, a reply, console text, entry selectors). Both sides include this one definition.
#pragma once

#include <cstddef>
#include <cstdint>

#include "runtime/kernel/kernel_calls.h"
#include "runtime/types.h"

namespace host::wire {

enum class Op : uint32_t {
  // process -> kernel; every one is answered with a Result unless marked "one-way"
  kCall = 1,             // MessageRecord + message; Result carries the reply bytes
  kSend = 2,             // MessageRecord + message
  kSendWithRBox = 3,     // MessageRecord + message; Result.box
  kReply = 4,            // one-way: ReplyRecord + reply bytes
  kEndInvocation = 5,    // one-way: no record, or the invocation's reply (ReplyRecord + bytes)
  kFind = 6,             // NameRecord; Result.entry
  kRegisterEntries = 7,  // EntriesRecord + int32 selectors
  kStartupFollowUp = 8,  // FollowUpRecord
  kEndOfStartup = 9,     // one-way: no record
  kNewShared = 10,       // RegionRecord (size, flags); Result.id, Result.value = size, + memfd
  kAllowAttach = 11,     // RegionRecord (id, who, a, b)
  kAttach = 12,          // RegionRecord (id, flags); Result.value = size, + memfd
  kDetach = 13,          // RegionRecord (id)
  kDeleteShared = 14,    // RegionRecord (id)
  kReceive = 15,         // BoxRecord; Result carries the reply bytes
  kCleanRBox = 16,       // BoxRecord
  kSetReplyEvent = 17,   // BoxRecord
  kDelete = 18,          // no record
  kConsoleWrite = 19,    // ConsoleRecord + text
  kConsoleRead = 20,     // ConsoleRecord; Result carries the text
  kSetTimer = 21,        // TimerRecord (host only)
  kNow = 22,             // no record; Result.value = virtual time in microseconds (host only)
  kAnalyzer = 23,        // AnalyzerRecord
  kSendOneWay = 24,      // one-way: MessageRecord + message; only when the sender's KernelView
                         // shows the send is taken (status 0), else kSend
  kSetTimerOneWay = 25,  // one-way: TimerRecord; likewise, else kSetTimer (host only)
  // kernel -> process
  kInvoke = 100,     // InvokeRecord + message
  kResult = 101,     // ResultRecord + bytes
  kLifeCycle = 102,  // InvokeRecord + LifeCycleMessage: Init, Start, Stop or Destroy (selector 0-3)
};

struct PacketHead {
  uint32_t op;
  uint32_t size;  // bytes after the head
};
static_assert(sizeof(PacketHead) == 8);
static_assert(offsetof(PacketHead, op) == 0 && offsetof(PacketHead, size) == 4);

struct MessageRecord {
  OServiceEntry target;
  uint32_t messageSize;
  uint32_t replyCapacity;  // Call only
};
static_assert(sizeof(MessageRecord) == 16);
static_assert(offsetof(MessageRecord, target) == 0 && offsetof(MessageRecord, messageSize) == 8 &&
              offsetof(MessageRecord, replyCapacity) == 12);

struct ReplyRecord {
  uint32_t size;
  uint32_t pad;
};
static_assert(sizeof(ReplyRecord) == 8);
static_assert(offsetof(ReplyRecord, size) == 0 && offsetof(ReplyRecord, pad) == 4);

inline constexpr size_t kNameLength = 128;
struct NameRecord {
  char name[kNameLength];  // NUL-terminated
};
static_assert(sizeof(NameRecord) == 128);

struct EntriesRecord {
  int32_t count;
  uint32_t flags;  // kLifeCycleApart or 0
};
static_assert(sizeof(EntriesRecord) == 8);
static_assert(offsetof(EntriesRecord, count) == 0 && offsetof(EntriesRecord, flags) == 4);

// EntriesRecord::flags of a system object that is not built on the object framework: its
// selectors 0-3 are ordinary entries of its own protocol, which other objects may call, and its
// loader hands the kernel's life-cycle calls (kLifeCycle packets) to entries kept apart from the
// table. Without the flag selectors 0-3 are the life-cycle entries: the loader runs them for
// kLifeCycle packets only, and the kernel refuses every message to them (kReserved).
inline constexpr uint32_t kLifeCycleApart = 1;

struct FollowUpRecord {
  int32_t code;
  int32_t count;
};
static_assert(sizeof(FollowUpRecord) == 8);
static_assert(offsetof(FollowUpRecord, code) == 0 && offsetof(FollowUpRecord, count) == 4);

struct RegionRecord {
  uint64_t size;
  int32_t id;
  uint32_t flags;
  int32_t who;
  int32_t a;
  int32_t b;
  uint32_t pad;
};
static_assert(sizeof(RegionRecord) == 32);
static_assert(offsetof(RegionRecord, size) == 0 && offsetof(RegionRecord, id) == 8 &&
              offsetof(RegionRecord, flags) == 12 && offsetof(RegionRecord, who) == 16 &&
              offsetof(RegionRecord, a) == 20 && offsetof(RegionRecord, b) == 24 &&
              offsetof(RegionRecord, pad) == 28);

struct BoxRecord {
  RBoxID box;
  uint32_t capacity;  // Receive: room for the reply
  int32_t args[5];    // SetReplyEvent
};
static_assert(sizeof(BoxRecord) == 32);
static_assert(offsetof(BoxRecord, box) == 0 && offsetof(BoxRecord, capacity) == 8 &&
              offsetof(BoxRecord, args) == 12);

struct ConsoleRecord {
  int32_t descriptor;
  uint32_t length;  // write: bytes that follow; read: room for the answer
};
static_assert(sizeof(ConsoleRecord) == 8);
static_assert(offsetof(ConsoleRecord, descriptor) == 0 && offsetof(ConsoleRecord, length) == 4);

struct TimerRecord {
  uint64_t timeUs;  // virtual time at which to be woken
  int32_t selector;
  uint32_t pad;
};
static_assert(sizeof(TimerRecord) == 16);
static_assert(offsetof(TimerRecord, timeUs) == 0 && offsetof(TimerRecord, selector) == 8 &&
              offsetof(TimerRecord, pad) == 12);

struct AnalyzerRecord {
  int32_t call;
  int32_t args[3];
  uint32_t capacity;
  uint32_t pad;
};
static_assert(sizeof(AnalyzerRecord) == 24);
static_assert(offsetof(AnalyzerRecord, call) == 0 && offsetof(AnalyzerRecord, args) == 4 &&
              offsetof(AnalyzerRecord, capacity) == 16 && offsetof(AnalyzerRecord, pad) == 20);

// What the kernel tells a process with every invocation and every answer, so that its loader
// answers the clock query itself and knows when a Send or a timer request is certain to be taken:
// such a request then travels one way. Between two packets of the kernel nothing of it changes
// but by the process's own requests, because the kernel serves only the invocation on top: the
// clock moves only when no invocation runs, and objects start, register and die only while the
// kernel serves another object or between invocations.
struct KernelView {
  uint64_t nowUs;  // the virtual time
  uint32_t
      generation;  // changes whenever an object starts, registers its entries, is ready or dies
  uint32_t messageRoom;  // messages the process may still queue before its limit
  uint32_t timerRoom;    // platform timers it may still set before its limit
  uint32_t pad;
};
static_assert(sizeof(KernelView) == 24);
static_assert(offsetof(KernelView, nowUs) == 0 && offsetof(KernelView, generation) == 8 &&
              offsetof(KernelView, messageRoom) == 12 && offsetof(KernelView, timerRoom) == 16 &&
              offsetof(KernelView, pad) == 20);

struct InvokeRecord {
  int32_t selector;
  uint32_t size;
  OServiceEntry sender;  // {-1, -1} for the kernel's own messages
  uint32_t answerable;   // 1 when someone waits for a Reply to this message
  uint32_t pad;
  KernelView view;
};
static_assert(sizeof(InvokeRecord) == 48);
static_assert(offsetof(InvokeRecord, selector) == 0 && offsetof(InvokeRecord, size) == 4 &&
              offsetof(InvokeRecord, sender) == 8 && offsetof(InvokeRecord, answerable) == 16 &&
              offsetof(InvokeRecord, pad) == 20 && offsetof(InvokeRecord, view) == 24);

struct ResultRecord {
  int32_t status;
  uint32_t size;  // bytes that follow
  OServiceEntry entry;
  RBoxID box;
  int32_t id;
  uint32_t pad;
  uint64_t value;
  KernelView view;  // as the kernel answers, after the request
};
static_assert(sizeof(ResultRecord) == 64);
static_assert(offsetof(ResultRecord, status) == 0 && offsetof(ResultRecord, size) == 4 &&
              offsetof(ResultRecord, entry) == 8 && offsetof(ResultRecord, box) == 16 &&
              offsetof(ResultRecord, id) == 24 && offsetof(ResultRecord, pad) == 28 &&
              offsetof(ResultRecord, value) == 32 && offsetof(ResultRecord, view) == 40);

// Largest message or reply the kernel carries.
inline constexpr uint32_t kMaxMessage = 65536;

// Kernel statuses (non-zero; the robot side passes them on unchanged).
enum Status : int32_t {
  kOk = 0,
  kNoObject = 3,          // target unknown or dead
  kNoEntry = 5,           // target never registered that selector
  kBusy = 6,              // the callee is itself waiting in the invocation stack
  kNoReply = 7,           // the invocation ended without answering
  kDied = 8,              // the callee died
  kBadRequest = 9,        // a malformed request
  kNoRegion = 10,         // unknown or deleted region id
  kNoPermission = 11,     // attach without permission, or not the owner
  kNoBox = 12,            // unknown reply box, or not the caller's
  kTooLarge = 13,         // message or region too large
  kNotSupported = 14,     // a call this kernel does not offer
  kNothingToAnswer = 15,  // Reply in an invocation nobody waits for, or already answered
  kReserved = 16,         // selectors 0-3 of this object are the kernel's life-cycle calls
  kNotRegistered = 17,    // entry table refused
  kOverLimit = 18,        // the object holds its limit (boot description `limit`) already
  kNoDescriptors = 19,    // the kernel, or the machine, has no descriptor left for a region
};

}  // namespace host::wire
