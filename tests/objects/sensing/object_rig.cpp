/*
 * Plays the peers of a sensing object on the fake kernel. The constructor installs the answers to
 * service manager and robot design calls; the connect and ready helpers build a peer's message,
 * set the kernel's sender to match and call the object's handler directly. The notification
 * builders and HandBack only return a message and leave the sender set, so it should be delivered
 * before another helper changes it. The remaining readers pick the object's replies out of the
 * kernel's sent log.
 */
#include "tests/objects/sensing/object_rig.h"

#include <algorithm>
#include <cstring>

#include "runtime/proxies/service_manager_messages.h"
#include "services/dr/dr_records.h"

namespace qbxtest {

SensingRig::SensingRig() : kernel(CommKernel()) {
  kernel.names["OServiceManager"] = kServiceManager;
  kernel.names["ODesignedRobot"] = kDesignedRobot;
  // Captures the rig itself, so the rig has to stay in place while the kernel can call this. In
  // return, design, designStatus and failRegistration are read at each call and may be changed
  // after construction.
  kernel.onCall = [this](OServiceEntry target, const std::vector<uint8_t>& request, void* reply,
                         size_t size) -> OStatus {
    if (target.oid == kServiceManager.oid &&
        request.size() == sizeof(ORegisterServiceEntryRequest)) {
      ORegisterServiceEntryRequest r;
      std::memcpy(&r, request.data(), sizeof r);
      // Compared before the name is added, so the size is this request's index, and the default -1
      // matches none.
      const bool refuse = static_cast<int>(registered.size()) == failRegistration;
      registered.push_back(r.name);
      const int32_t answer[2] = {2, refuse ? 6 : 0};
      std::memcpy(reply, answer, std::min(size, sizeof answer));
      return 0;
    }
    if (target.oid == kDesignedRobot.oid) {
      dr::DesignReply answer{13, {}, designStatus};
      // The field starts zeroed, so a short name is zero-padded; a name that fills it gets no
      // terminator.
      std::memcpy(answer.design, design.c_str(), std::min(design.size(), sizeof answer.design));
      std::memcpy(reply, &answer, std::min(size, sizeof answer));
      return 0;
    }
    return 0;
  };
}

void SensingRig::ConnectObserver(OObserver& observer, OID peer) {
  const int32_t controlReply[5] = {13, 0, peer, 12, 4};
  // Takes the reply by copy, as the array is gone once this function returns, while the handler
  // stays installed until the next connect replaces it. It is set before ConnectHandler so that
  // the answer is there if the handler asks for it.
  kernel.onReceive = [controlReply](RBoxID, void* buffer, size_t size, uint32_t* received) {
    std::memcpy(buffer, controlReply, std::min(size, sizeof controlReply));
    if (received) *received = sizeof controlReply;
    return 0;
  };
  OConnectMessage m;
  m.subject = {peer, 11};
  std::strcpy(m.name, "Peer");
  kernel.sender = kServiceManager;
  // Delivered as the entry glue does, which drops the handler's status: the test reads its effect.
  (void)observer.ConnectHandler(m, 0);
}

void SensingRig::AddObserver(OSubject& subject, OID peer, bool ready) {
  OControlMessage m;
  m.command = objcommCMD_ADD;
  m.observer = {peer, 21};
  std::strcpy(m.name, "Peer");
  kernel.sender = {peer, 0};
  (void)subject.ControlHandler(m, 0);
  if (ready) AssertReady(subject, peer);
}

void SensingRig::AssertReady(OSubject& subject, OID peer) {
  OReadyMessage m;
  m.command = objcommASSERT_READY;
  m.observer = {peer, 21};
  kernel.sender = {peer, 0};
  (void)subject.ReadyHandler(m);
}

OReadyMessage SensingRig::HandBack(OID peer) {
  OReadyMessage m;
  m.command = objcommASSERT_READY;
  m.observer = {peer, 21};
  for (const SentMessage& s : kernel.sent) {
    if (s.target != OServiceEntry{peer, 21} || s.bytes.size() < 16) continue;
    ONotifyMessage n;
    std::memcpy(&n, s.bytes.data(), std::min(s.bytes.size(), sizeof n));
    if (n.type != objcommNOTIFY) continue;
    for (int i = 0; i < n.numOfData && i < static_cast<int>(objcommMAX_ITEMS); ++i) {
      const ORegionHandle h = n.items[i].handle;
      // The room check comes first: when the message is full, insert is not run, and the handle
      // stays unrecorded for the next call. The other way round it would be marked as handed back
      // without having been.
      if (m.numOfHandles < objcommMAX_ITEMS && handedBack_.insert(h).second) {
        m.handles[m.numOfHandles++] = h;
      }
    }
  }
  kernel.sender = {peer, 0};
  return m;
}

ONotifyMessage SensingRig::Notification(OID peer, const void* bytes, uint32_t size) {
  return NotificationIn(kernel.MakeForeignRegion(size + 16), peer, bytes, size);
}

ONotifyMessage SensingRig::NotificationInItsRegion(OID peer, const void* bytes, uint32_t size) {
  auto it = regionOf_.find(peer);
  // A region of 116 bytes serves another 100-byte notification, but 101 bytes need 117 and get a
  // new region, which then takes its place for this peer.
  if (it == regionOf_.end() || kernel.regions[it->second].memory.size() < size + 16) {
    it = regionOf_.insert_or_assign(peer, kernel.MakeForeignRegion(size + 16)).first;
  }
  return NotificationIn(it->second, peer, bytes, size);
}

ONotifyMessage SensingRig::NotificationIn(MemoryRegionID id, OID peer, const void* bytes,
                                          uint32_t size) {
  // The payload starts 16 bytes into the region, hence the size + 16 in both callers and the
  // offset in the item.
  std::memcpy(static_cast<uint8_t*>(kernel.RegionBase(id)) + 16, bytes, size);
  ONotifyMessage m;
  m.subject = {peer, 12};
  m.items[0] = ONotifyItem{static_cast<ORegionHandle>(id), id, 16, size};
  m.numOfData = 1;
  m.numOfNotify = 1;
  kernel.sender = {peer, 0};
  return m;
}

std::vector<std::vector<std::vector<uint8_t>>> SensingRig::NotificationsTo(OID peer) {
  std::vector<std::vector<std::vector<uint8_t>>> out;
  for (const SentMessage& s : kernel.sent) {
    if (s.target != OServiceEntry{peer, 21} || s.bytes.size() < 16) continue;
    ONotifyMessage m;
    std::memcpy(&m, s.bytes.data(), std::min(s.bytes.size(), sizeof m));
    if (m.type != objcommNOTIFY) continue;
    std::vector<std::vector<uint8_t>> items;
    for (int i = 0; i < m.numOfData; ++i) {
      // Bytes are read from the region now, not as they were when sent, so a region written again
      // since then shows its newer contents.
      const auto* base = static_cast<const uint8_t*>(kernel.RegionBase(m.items[i].memID));
      items.emplace_back(base + m.items[i].offset, base + m.items[i].offset + m.items[i].size);
    }
    out.push_back(items);
  }
  return out;
}

std::vector<int32_t> SensingRig::ReadiesTo(OID peer) {
  std::vector<int32_t> out;
  for (const SentMessage& s : kernel.sent) {
    // Selector 12 receives readies and 21 notifications, so the same peer can play subject and
    // observer without the two logs mixing.
    if (s.target != OServiceEntry{peer, 12} || s.bytes.size() < 8) continue;
    int32_t words[2];
    std::memcpy(words, s.bytes.data(), sizeof words);
    if (words[0] == objcommREADY) out.push_back(words[1]);
  }
  return out;
}

}  // namespace qbxtest
