// Offering an object's subjects and observers at the service manager, as every object does in
// DoInit: the service name is registered with the object's entry {own OID, control or connect
// selector}, and once the manager has taken it, the subject's ready entry or the observer's notify
// entry is set to {own OID, ready or notify selector}. A service the manager refuses keeps its
// entries unset, so nothing of it can be connected.
//
// An object writes its services as one table of offers and registers them in the table's order,
// in one of two ways: every service whatever became of the others, or up to the first refusal,
// whose status ends the object's DoInit. Nothing is printed here: each object reports a refusal in
// its own words, through the function it passes.
#pragma once

#include <cstdint>
#include <span>

#include "runtime/comm/oobserver.h"
#include "runtime/comm/osubject.h"
#include "runtime/object/oobject.h"
#include "runtime/types.h"

// The status of the registration when the manager refused it, else that of setting the entry.
[[nodiscard]] OStatus RegisterSubjectService(OObject& object, OSubject& subject, const char* name,
                                             int32_t controlSelector, int32_t readySelector);
[[nodiscard]] OStatus RegisterObserverService(OObject& object, OObserver& observer,
                                              const char* name, int32_t connectSelector,
                                              int32_t notifySelector);

// One row of an object's service table: a subject or an observer, its name and its two selectors.
struct ServiceOffer {
  OSubject* subject = nullptr;    // set for a subject
  OObserver* observer = nullptr;  // set for an observer
  const char* name = nullptr;
  int32_t first = -1;   // control (subject) or connect (observer) selector
  int32_t second = -1;  // ready (subject) or notify (observer) selector
  // The object's own word for the service in its refusal lines, where it has one.
  const char* label = nullptr;
};

inline ServiceOffer SubjectOffer(OSubject& subject, const char* name, int32_t controlSelector,
                                 int32_t readySelector, const char* label = nullptr) {
  return {&subject, nullptr, name, controlSelector, readySelector, label};
}
inline ServiceOffer ObserverOffer(OObserver& observer, const char* name, int32_t connectSelector,
                                  int32_t notifySelector, const char* label = nullptr) {
  return {nullptr, &observer, name, connectSelector, notifySelector, label};
}

// Registers the subject or observer of one row, as RegisterSubjectService or
// RegisterObserverService does.
[[nodiscard]] OStatus RegisterOffer(OObject& object, const ServiceOffer& offer);

// Registers every row in order. A refused one is handed to refused(offer, status), and the next
// row is offered all the same.
template <class Refused>
void RegisterEveryService(OObject& object, std::span<const ServiceOffer> table, Refused refused) {
  for (const ServiceOffer& offer : table) {
    if (const OStatus status = RegisterOffer(object, offer); status != oSUCCESS) {
      refused(offer, status);
    }
  }
}

// Registers the rows in order up to the first refused one, which is handed to
// refused(offer, status): that status, else oSUCCESS. The rows after it are not offered.
template <class Refused>
[[nodiscard]] OStatus RegisterServicesUntilRefused(OObject& object,
                                                   std::span<const ServiceOffer> table,
                                                   Refused refused) {
  for (const ServiceOffer& offer : table) {
    if (const OStatus status = RegisterOffer(object, offer); status != oSUCCESS) {
      refused(offer, status);
      return status;
    }
  }
  return oSUCCESS;
}
