// Virtual time always moves: an object that keeps sending into one instant is ended once the
// instant has taken the boot description's deliveries per instant, and a wall-clock guard ends
// the run when virtual time has not moved for the watchdog's time while invocations kept ending
// (a loop of calls, or deliveries too slow to reach the bound in that time), or when it crawled.
//
// Who is ended. The objects that kept the clock busy, not every object invoked meanwhile: for a
// standstill those that caused the invocations (by their sends, and by their calls and receives),
// for a crawl those whose timers made the rounds. Each object counts when it caused at least half
// as many as the busiest one, so that the objects of a loop are ended together and one that only
// answered is not.
//
// The crawl. While the clock runs, the guard looks at each stretch of the watchdog's time of
// wall: virtual time crawls when it moved less than a quarter of that stretch (2.5 s of virtual
// time in the default 10 s), in rounds of timers that moved it less than kCrawlRoundUs (100 us)
// each on average (a loop of timers a microsecond apart). A slow robot, whose rounds are
// milliseconds apart, and an invocation that holds the kernel (the watchdog's) are no crawl.
#include <algorithm>
#include <map>
#include <set>
#include <string>

#include "host/common/demand.h"
#include "host/kernel/kernel.h"

namespace host::kernel {
namespace {

// Virtual time must move at least 1/kCrawlDivisor of the wall time that passed.
constexpr uint64_t kCrawlDivisor = 4;
// ... unless its rounds of timers moved it at least this much each on average.
constexpr uint64_t kCrawlRoundUs = 100;

// The objects that count at least half as much as the one that counts most.
std::set<OID> Busiest(const std::map<OID, uint64_t>& counts) {
  uint64_t most = 0;
  for (const auto& entry : counts) most = std::max(most, entry.second);
  std::set<OID> busiest;
  for (const auto& [oid, count] : counts) {
    if (most > 0 && 2 * count >= most) busiest.insert(oid);
  }
  return busiest;
}

}  // namespace

// The guard watches from now: the clock has moved, a phase of the boot or the run begins, or the
// kernel ended an object.
void Kernel::WatchFromNow() {
  instant_.watchedSinceNs = WallNs();
  instant_.causes.clear();
}

void Kernel::NoteInvocation(const Frame& frame) {
  const Message& m = frame.message;
  switch (frame.origin) {
    case Origin::kStartup: return;  // the kernel's own
    case Origin::kCall:
    case Origin::kReceive:
      if (!stack_.empty()) ++instant_.causes[Top().object];  // the waiter
      return;
    case Origin::kQueued:
      if (ByOid(m.sender.oid) != nullptr) {
        ++instant_.causes[m.sender.oid];
      } else if (m.kernelCall == KernelCall::kNone) {
        ++pace_.timers[m.target];  // the kernel sends nothing else of itself
      }
      return;
  }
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
// watchdog's time while invocations kept ending ends the run: the objects that caused them are
// ended, the clock moves no more, and the others are stopped and destroyed as at any end of the
// run.
void Kernel::WatchStandstill() {
  WatchPace();
  if (!invocationEnded_ || runEnded_) return;
  invocationEnded_ = false;
  const uint64_t budgetNs = uint64_t{boot_.watchdogSeconds} * 1000000000ull;
  if (WallNs() - instant_.watchedSinceNs < budgetNs) return;
  const std::set<OID> holders = Busiest(instant_.causes);
  if (holders.empty()) {  // only the kernel's own calls: they come to an end
    WatchFromNow();
    return;
  }
  const std::string at = std::to_string(nowUs_ / 1000) + " ms";
  EndHolders(holders, "virtual time stood still at " + at + " for " +
                          std::to_string(boot_.watchdogSeconds) + " s");
}

// Looks at virtual time's pace at the end of each stretch of the watchdog's time while the clock
// runs; a crawl ends the run as a standstill does.
void Kernel::WatchPace() {
  if (!clockRunning_ || runEnded_) {
    pace_ = {};
    return;
  }
  const uint64_t wallNs = WallNs();
  if (pace_.sinceNs == 0) pace_ = {wallNs, nowUs_, nowUs_, 0, {}};
  if (nowUs_ != pace_.lastUs) {
    pace_.lastUs = nowUs_;
    ++pace_.rounds;
  }
  const uint64_t stretchNs = wallNs - pace_.sinceNs;
  if (stretchNs < uint64_t{boot_.watchdogSeconds} * 1000000000ull) return;
  const uint64_t movedUs = nowUs_ - pace_.fromUs;
  const bool crawled = movedUs < stretchNs / 1000 / kCrawlDivisor && pace_.rounds > 0 &&
                       movedUs < pace_.rounds * kCrawlRoundUs;
  std::set<OID> holders;
  for (OID oid : Busiest(pace_.timers)) {
    if (2 * pace_.timers[oid] >= pace_.rounds) holders.insert(oid);  // in half the rounds
  }
  const std::string why = "virtual time crawled from " + std::to_string(pace_.fromUs / 1000) +
                          " ms to " + std::to_string(nowUs_ / 1000) + " ms in " +
                          std::to_string(stretchNs / 1000000000ull) + " s";
  pace_ = {wallNs, nowUs_, nowUs_, 0, {}};
  if (crawled && !holders.empty()) EndHolders(holders, why);
}

// Names the holders in the log, then ends them: the invocations on the stack from the top down
// while a holder is on it, so that each waiter learns that its callee died (an object above a
// holder, which the holder called, is ended with it), then the holders not on the stack.
void Kernel::EndHolders(const std::set<OID>& holders, const std::string& why) {
  std::string names;
  for (OID oid : holders) {
    const Object* o = ByOid(oid);
    QBX_DEMAND(o != nullptr);
    names += (names.empty() ? "" : ", ") + o->program.name;
  }
  Log("run: " + why + "; kept busy by: " + names);
  runEnded_ = true;
  const std::string stopped = "stopped: " + why.substr(0, why.find(" for "));
  auto holderOnStack = [&] {
    for (const Frame& f : stack_) {
      if (holders.count(f.object) != 0) return true;
    }
    return false;
  };
  while (holderOnStack()) {
    Object* onTop = ByOid(Top().object);
    QBX_DEMAND(onTop != nullptr);
    if (onTop->state == Object::State::kDead) {
      EndTop(wire::kDied);
    } else {
      StopObject(*onTop, stopped);
    }
  }
  for (OID oid : holders) {
    Object* o = ByOid(oid);
    QBX_DEMAND(o != nullptr);
    if (o->state != Object::State::kDead) StopObject(*o, stopped);
  }
}

}  // namespace host::kernel
