#include "runtime/object/oobject.h"

#include "runtime/object/library_static.h"

QBX_LIBRARY_STATIC OServiceManagerProxy OObject::serviceManager_;
QBX_LIBRARY_STATIC OObjectManagerProxy OObject::objectManager_;

OStatus OObject::Destroy(const OSystemEvent& event) {
  OStatus status = DoDestroy(event);
  // The reply carries DoDestroy's status; the clean-up's is nobody's to act on.
  (void)serviceManager_.CleanUpServiceEntriesOf(myOID_);
  return ReplyLifeCycleStatus(status);
}

OStatus OObject::RegisterServiceEntry(const OServiceEntry& entry, const char* name) {
  return serviceManager_.RegisterServiceEntry(entry, name);
}
