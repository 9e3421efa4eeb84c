/*
 * Turns one offer into two steps: the name goes to the service manager through the object, then
 * the second entry is stored in the subject or observer itself. Both public functions share one
 * template, and RegisterOffer picks between them by the pointer set in the row.
 */
#include "runtime/object/service_registration.h"

namespace {

// Registers `name` with {own OID, first} and, once that is taken, sets {own OID, second} with
// `setEntry` (the subject's ready entry or the observer's notify entry).
template <class Service>
[[nodiscard]] OStatus RegisterService(OObject& object, Service& service,
                                      OStatus (Service::*setEntry)(const OServiceEntry&),
                                      const char* name, int32_t first, int32_t second) {
  // With own OID 7 and selectors 4 and 5, {7, 4} is registered under the name and {7, 5} is set
  // afterwards.
  const OStatus status = object.RegisterServiceEntry(OServiceEntry{object.myOID_, first}, name);
  if (status != oSUCCESS) return status;
  return (service.*setEntry)(OServiceEntry{object.myOID_, second});
}

}  // namespace

OStatus RegisterSubjectService(OObject& object, OSubject& subject, const char* name,
                               int32_t controlSelector, int32_t readySelector) {
  return RegisterService(object, subject, &OSubject::SetReadyEntry, name, controlSelector,
                         readySelector);
}

OStatus RegisterObserverService(OObject& object, OObserver& observer, const char* name,
                                int32_t connectSelector, int32_t notifySelector) {
  return RegisterService(object, observer, &OObserver::SetNotifyEntry, name, connectSelector,
                         notifySelector);
}

OStatus RegisterOffer(OObject& object, const ServiceOffer& offer) {
  // The subject wins if both pointers are set; without one, the observer must not be null.
  if (offer.subject != nullptr) {
    return RegisterSubjectService(object, *offer.subject, offer.name, offer.first, offer.second);
  }
  return RegisterObserverService(object, *offer.observer, offer.name, offer.first, offer.second);
}
