// Virtual time always moves: an object that keeps sending into one instant is ended once the
// instant has taken the boot description's deliveries per instant, and a wall-clock guard ends
// the run when virtual time has not moved for the watchdog's time while invocations kept ending
// (a loop of calls, or deliveries too slow to reach the bound in that time).
#include <string>

#include "host/common/demand.h"
#include "host/kernel/kernel.h"

namespace host::kernel {

// The guard watches from now: the clock has moved, a phase of the boot or the run begins, or the
// kernel ended an object. The invocations still on the stack count as invoked meanwhile.
void Kernel::WatchFromNow() {
  instant_.watchedSinceNs = WallNs();
  instant_.invoked.clear();
  for (const Frame& f : stack_) instant_.invoked.insert(f.object);
}

// Counts the delivery of the next queued message at the current instant. Past the bound, the
// object that sent most of the instant's deliveries (the first in boot order among equals) is
// ended instead, and counting starts afresh; true then.
bool Kernel::EndLivelock() {
  if (instant_.timeUs != nowUs_) {
    instant_.timeUs = nowUs_;
    instant_.deliveries = 0;
    instant_.senders.clear();
  }
  if (instant_.deliveries < boot_.deliveriesPerInstant) {
    ++instant_.deliveries;
    const OID sender = queue_.front().sender.oid;
    if (ByOid(sender) != nullptr) ++instant_.senders[sender];
    return false;
  }
  Object* culprit = nullptr;
  uint64_t most = 0;
  for (const auto& [oid, count] : instant_.senders) {
    Object* o = ByOid(oid);
    QBX_DEMAND(o != nullptr);  // only objects' deliveries are counted
    if (count > most && o->state != Object::State::kDead) {
      culprit = o;
      most = count;
    }
  }
  const uint64_t delivered = instant_.deliveries;
  instant_.deliveries = 0;
  instant_.senders.clear();
  if (culprit == nullptr) return false;  // only the kernel's own messages: they come to an end
  StopObject(*culprit, "livelock at " + std::to_string(nowUs_ / 1000) +
                           " ms: " + std::to_string(delivered) + " deliveries in one instant");
  return true;
}

// Looks at the wall clock whenever an invocation has ended. Virtual time that stood still for the
// watchdog's time ends the run: the objects invoked meanwhile are ended (the invocations on the
// stack from the top down, so that each waiter learns that its callee died), the clock moves no
// more, and the others are stopped and destroyed as at any end of the run.
void Kernel::WatchStandstill() {
  if (!invocationEnded_) return;
  invocationEnded_ = false;
  const uint64_t budgetNs = uint64_t{boot_.watchdogSeconds} * 1000000000ull;
  if (WallNs() - instant_.watchedSinceNs < budgetNs) return;
  const std::set<OID> invoked = instant_.invoked;
  std::string names;
  for (OID oid : invoked) {
    const Object* o = ByOid(oid);
    QBX_DEMAND(o != nullptr);
    names += (names.empty() ? "" : ", ") + o->program.name;
  }
  const std::string at = std::to_string(nowUs_ / 1000) + " ms";
  Log("run: virtual time stood still at " + at + " for " + std::to_string(boot_.watchdogSeconds) +
      " s; invoked meanwhile: " + names);
  runEnded_ = true;
  const std::string why = "stopped: virtual time stood still at " + at;
  while (!stack_.empty()) {
    Object* onTop = ByOid(Top().object);
    QBX_DEMAND(onTop != nullptr);
    Object& top = *onTop;
    if (top.state == Object::State::kDead) {
      EndTop(wire::kDied);
    } else {
      StopObject(top, why);
    }
  }
  for (OID oid : invoked) {
    Object* o = ByOid(oid);
    QBX_DEMAND(o != nullptr);
    if (o->state != Object::State::kDead) StopObject(*o, why);
  }
}

}  // namespace host::kernel
