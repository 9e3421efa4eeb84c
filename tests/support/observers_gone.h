// The end of every observer of a subject, told to the subject as the service manager tells it when
// an object has ended: each observer's record goes, and with it every region the subject sent and
// no observer handed back. A subject keeps such a region's reference for good otherwise, since the
// observer may still read it, also after the observer has removed itself: `peers` names the
// objects whose observers may have done so, which the subject no longer lists. A test or fuzz
// input that ends with this leaves behind only what the object itself keeps, so a leak check
// reports the object's own leaks.
#pragma once

#include <cstring>
#include <initializer_list>
#include <map>
#include <string>
#include <vector>

#include "runtime/comm/osubject.h"
#include "tests/support/fake_kernel.h"

namespace qbxtest {

inline void ObserversGone(FakeKernel& kernel, OSubject& subject,
                          std::initializer_list<OID> peers = {}) {
  // The subject asks the kernel who the service manager is; a rig that named none gets one for
  // the moment, on an object id no test uses.
  const bool named = kernel.names.count("OServiceManager") != 0;
  if (!named) kernel.names["OServiceManager"] = {9999, 4};
  const OServiceEntry manager = kernel.names["OServiceManager"];
  std::vector<OServiceEntry> observers;
  for (const OObserverInfo& info : subject) observers.push_back(info.Entry());
  for (OID peer : peers) observers.push_back({peer, 0});
  for (const OServiceEntry& observer : observers) {
    OControlMessage m;
    m.command = objcommCMD_REMOVE;
    m.observer = observer;
    std::strcpy(m.name, "Gone");
    kernel.sender = manager;
    (void)subject.ControlHandler(m, 0);
  }
  if (!named) kernel.names.erase("OServiceManager");
}

}  // namespace qbxtest
