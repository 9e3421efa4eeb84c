// A rig for the sensing objects' unit tests over the fake kernel: a service manager and a designed
// robot that answer the objects' requests, and helpers that connect the objects' services and hand
// them notifications the way peers would.
#pragma once

#include <cstdint>
#include <map>
#include <set>
#include <string>
#include <vector>

#include "runtime/comm/messages.h"
#include "runtime/comm/oobserver.h"
#include "runtime/comm/osubject.h"
#include "tests/runtime/comm/comm_kernel.h"

namespace qbxtest {

inline constexpr OServiceEntry kServiceManager{50, 4};
inline constexpr OServiceEntry kDesignedRobot{60, 13};

class SensingRig {
 public:
  SensingRig();

  FakeKernel& kernel;
  std::string design = "QBX-110";
  OStatus designStatus = 0;
  int failRegistration = -1;            // index of the registration the manager refuses (status 6)
  std::vector<std::string> registered;  // names, in order of the requests

  // Connects an observer of the object to a peer subject whose control entry is {peer, 11} and
  // ready entry {peer, 12}.
  void ConnectObserver(OObserver& observer, OID peer);
  // Adds the peer's observer {peer, 21} to a subject of the object and lets it assert ready.
  void AddObserver(OSubject& subject, OID peer, bool ready);
  void AssertReady(OSubject& subject, OID peer);
  // The ready of {peer, 21} that hands back every region the object sent it since the last one, as
  // an observer that has read them does; deliver it to the subject's ReadyHandler.
  OReadyMessage HandBack(OID peer);
  // A notify message from {peer, 12} with one item: the bytes in a fresh region of the peer.
  ONotifyMessage Notification(OID peer, const void* bytes, uint32_t size);
  // The same in one region of the peer used again for each of its notifications, as the robot
  // hands its vectors round: the region must have been handed back.
  ONotifyMessage NotificationInItsRegion(OID peer, const void* bytes, uint32_t size);

  // Notify messages the object sent to {peer, 21}, and their items' bytes.
  std::vector<std::vector<std::vector<uint8_t>>> NotificationsTo(OID peer);
  // Ready messages the object sent to {peer, 12}: their commands.
  std::vector<int32_t> ReadiesTo(OID peer);

 private:
  ONotifyMessage NotificationIn(MemoryRegionID id, OID peer, const void* bytes, uint32_t size);

  std::set<ORegionHandle> handedBack_;
  std::map<OID, MemoryRegionID> regionOf_;
};

}  // namespace qbxtest
