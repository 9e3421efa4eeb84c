#include "host/client/kinex_peer.h"

#include <cstdlib>

#include "host/loader/loader.h"
#include "runtime/comm/events.h"
#include "runtime/kernel/kernel_calls.h"
#include "runtime/libc/console_stream.h"

namespace host::client {

OStatus KinexPeer::DoInit(const OSystemEvent&) {
  if (!Load()) return oFAIL;
  // A service that cannot be registered is never connected, which is what the run then shows.
  (void)RegisterServiceEntry({myOID_, kSubjectControl}, services_.subject);
  // Set in DoInit, before any connection exists: it cannot be refused.
  (void)subject_.SetReadyEntry({myOID_, kSubjectReady});
  for (int which = 0; which < 2; ++which) {
    // A service that cannot be registered is never connected, which is what the run then shows.
    (void)RegisterServiceEntry({myOID_, kConnect[which]}, services_.observer[which]);
    // Set in DoInit, before any connection exists: it cannot be refused.
    (void)observer_[which].SetNotifyEntry({myOID_, kNotify[which]});
  }
  return oSUCCESS;
}

OStatus KinexPeer::DoStart(const OSystemEvent&) {
  for (auto& observer : observer_) SendReadyBestEffort(observer, objcommASSERT_READY);
  ArmTimer();
  return oSUCCESS;
}

OStatus KinexPeer::DoStop(const OSystemEvent&) {
  for (auto& observer : observer_) SendReadyBestEffort(observer, objcommDEASSERT_READY);
  return runErrors_ == 0 ? oSUCCESS : oFAIL;
}

void KinexPeer::SubjectControl(void* message) {
  // The handler answers the message itself, or prints why it could not.
  (void)subject_.ControlHandler(*static_cast<const OControlMessage*>(message), 0);
}

void KinexPeer::SubjectReady(void* message) {
  // The handler answers the message itself, or prints why it could not.
  (void)subject_.ReadyHandler(*static_cast<const OReadyMessage*>(message));
  Flush();
}

void KinexPeer::Timer(void*) {
  uint64_t now = 0;
  // The loader answers the clock itself: it cannot fail within an invocation.
  (void)HostNow(&now);
  while (next_ < events_.size() && static_cast<uint64_t>(events_[next_].atMs) * 1000 <= now) {
    Run(events_[next_++]);
  }
  ArmTimer();
  Flush();
}

void KinexPeer::HoldOrRelease(int which, const scenario::Event& event) {
  held_[which] = event.verb == "hold";
  ConsoleOut() << event.verb << " " << event.Arg("service") << "\n";
  if (!held_[which]) SendReadyBestEffort(observer_[which], objcommASSERT_READY);
}

void KinexPeer::Error(const std::string& text) const {
  ConsoleOut() << services_.program << ": " << text << "\n";
}

void KinexPeer::RunError(const scenario::Event& event, const std::string& why) {
  ++runErrors_;
  Error(scenario::LineError(scenarioPath_, event.line, why));
}

bool KinexPeer::Load() {
  const auto& args = loader::ProgramArguments();
  const char* fromBoot = std::getenv("QBX_SCENARIO");
  scenarioPath_ = !args.empty() ? args[0] : fromBoot != nullptr ? fromBoot : "";
  if (scenarioPath_.empty()) {
    Error("usage SCENARIO (or a scenario line in the boot description)");
    return false;
  }
  scenario::ParseResult parsed = scenario::ParseFile(scenarioPath_);
  if (!parsed.ok()) {
    Error(parsed.error);
    return false;
  }
  for (auto& event : parsed.events) {
    if (!Takes(event)) continue;
    if (std::string why = Check(event); !why.empty()) {
      Error(scenario::LineError(scenarioPath_, event.line, why));
      return false;
    }
    events_.push_back(event);
  }
  return true;
}

void KinexPeer::ArmTimer() {
  if (next_ < events_.size()) {
    // On a selector of its own only a kernel at its limit of timers refuses, and it logs that.
    (void)HostSetTimer(static_cast<uint64_t>(events_[next_].atMs) * 1000, kTimer);
  }
}

void KinexPeer::Flush() {
  if (pending_.empty() || subject_.IsAllReady() == 0) return;
  for (size_t i = 0; i < services_.perNotify && !pending_.empty(); ++i) {
    // Data dropped before it went and a failed send print their own lines; the next ready goes on.
    (void)subject_.SetData(&pending_.front(), sizeof(KinexMessage));
    pending_.pop_front();
  }
  // Data dropped before it went and a failed send print their own lines; the next ready goes on.
  (void)subject_.NotifyObservers();
}

void KinexPeer::Connect(int which, void* message) {
  // The handler answers the message itself, or prints why it could not.
  (void)observer_[which].ConnectHandler(*static_cast<const OConnectMessage*>(message), 0);
}

void KinexPeer::Receive(int which, void* message) {
  ONotifyEvent event(which);
  // A refused notification leaves the event empty: nothing to read and nothing to hand back.
  (void)observer_[which].NotifyHandler(*static_cast<const ONotifyMessage*>(message), &event);
  for (int i = 0; i < event.NumOfData(); ++i) {
    const RCRegion* region = event.RCData(i);
    if (region == nullptr || event.Data(i) == nullptr || region->Size() < sizeof(KinexMessage)) {
      ConsoleOut() << Label(which) << "short item\n";
      continue;
    }
    KinexMessage m;
    m = *static_cast<const KinexMessage*>(event.Data(i));
    ConsoleOut() << Label(which) << Describe(which, m) << "\n";
  }
  if (!held_[which]) SendReadyBestEffort(observer_[which], objcommASSERT_READY);
}

}  // namespace host::client
