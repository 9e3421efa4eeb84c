// Offering an object's subjects and observers at the service manager, as every object does in
// DoInit: the service name is registered with the object's entry {own OID, control or connect
// selector}, and once the manager has taken it, the subject's ready entry or the observer's notify
// entry is set to {own OID, ready or notify selector}. A service the manager refuses keeps its
// entries unset, so nothing of it can be connected.
//
// Nothing is printed here: each object reports a failure in its own words, and decides whether its
// DoInit goes on.
#pragma once

#include <cstdint>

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
