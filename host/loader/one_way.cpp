// Send, HostSetTimer and HostNow without waiting for the kernel. The kernel's view (KernelView,
// in every invocation and every answer) changes between two of its packets only by this
// process's own requests, so the loader knows what the kernel will do with them: the clock query
// is answered here, and a Send or a timer request that is certain to be taken (status 0) is
// written one way and taken by the kernel in order with the invocation's other requests. Every
// other case goes to the kernel as a request and gets the kernel's own status at the same moment.
#include <algorithm>

#include "host/loader/loader.h"
#include "runtime/object/entry_table.h"

namespace host::loader {
namespace {

// Enough for every target a program sends to; a program with more asks the kernel again.
constexpr size_t kMaxSendable = 64;

// True when a Send to `target` was taken in the kernel's current generation.
bool Sendable(OServiceEntry target) {
  State& s = L();
  if (!s.viewKnown || s.sendableGeneration != s.view.generation) return false;
  return std::find(s.sendable.begin(), s.sendable.end(), target) != s.sendable.end();
}

void TookSend(OServiceEntry target) {
  State& s = L();
  if (s.sendableGeneration != s.view.generation || s.sendable.size() >= kMaxSendable) {
    s.sendable.clear();
    s.sendableGeneration = s.view.generation;
  }
  if (!Sendable(target)) s.sendable.push_back(target);
}

}  // namespace

void TakeView(const wire::KernelView& view) {
  State& s = L();
  s.view = view;
  s.viewKnown = true;
}

OStatus SendMessage(OServiceEntry target, const void* msg, size_t size) {
  if (size > wire::kMaxMessage) return wire::kTooLarge;
  State& s = L();
  wire::MessageRecord record{target, static_cast<uint32_t>(size), 0};
  if (Sendable(target) && s.view.messageRoom > 0) {
    --s.view.messageRoom;
    PostOneWay(wire::Op::kSendOneWay, &record, sizeof record, msg, size);
    return 0;
  }
  OStatus status = Transact(wire::Op::kSend, &record, sizeof record, msg, size).status;
  if (status == 0) TookSend(target);
  return status;
}

OStatus SetTimer(uint64_t timeUs, int32_t selector) {
  State& s = L();
  wire::TimerRecord record{timeUs, selector, 0};
  bool registered = selector > kSelectorDestroy &&
                    std::binary_search(s.selectors.begin(), s.selectors.end(), selector);
  if (s.viewKnown && registered && s.view.timerRoom > 0) {
    --s.view.timerRoom;
    PostOneWay(wire::Op::kSetTimerOneWay, &record, sizeof record);
    return 0;
  }
  return Transact(wire::Op::kSetTimer, &record, sizeof record).status;
}

OStatus Now(uint64_t* timeUs) {
  State& s = L();
  if (s.viewKnown) {
    *timeUs = s.view.nowUs;
    return 0;
  }
  auto result = Transact(wire::Op::kNow, nullptr, 0);
  if (result.status == 0) *timeUs = result.value;
  return result.status;
}

}  // namespace host::loader
