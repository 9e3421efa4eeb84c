#include "runtime/object/oobject.h"

#include "runtime/kernel/kernel_calls.h"
#include "runtime/object/library_static.h"
#include "runtime/object/life_cycle_message.h"

QBX_LIBRARY_STATIC OServiceManagerProxy OObject::serviceManager_;
QBX_LIBRARY_STATIC OObjectManagerProxy OObject::objectManager_;

OStatus ReplyLifeCycleStatus(OStatus status) {
  LifeCycleReply reply{kStatusReplyType, status};
  return Reply(&reply, sizeof reply);
}

// Without a kernel the id stays oNONE_OID, which every use of it takes for no object.
OObject::OObject() : myOID_(oNONE_OID) { (void)WhoAmI(&myOID_); }
OObject::~OObject() = default;

OStatus OObject::DoInit(const OSystemEvent&) { return oSUCCESS; }
OStatus OObject::DoStart(const OSystemEvent&) { return oSUCCESS; }
OStatus OObject::DoStop(const OSystemEvent&) { return oSUCCESS; }
OStatus OObject::DoDestroy(const OSystemEvent&) { return oSUCCESS; }

OStatus OObject::Init(const OSystemEvent& event) { return ReplyLifeCycleStatus(DoInit(event)); }
OStatus OObject::Start(const OSystemEvent& event) { return ReplyLifeCycleStatus(DoStart(event)); }
OStatus OObject::Stop(const OSystemEvent& event) { return ReplyLifeCycleStatus(DoStop(event)); }

OStatus OObject::Destroy(const OSystemEvent& event) {
  OStatus status = DoDestroy(event);
  // The reply carries DoDestroy's status; the clean-up's is nobody's to act on.
  (void)serviceManager_.CleanUpServiceEntriesOf(myOID_);
  return ReplyLifeCycleStatus(status);
}

OStatus OObject::RegisterServiceEntry(const OServiceEntry& entry, const char* name) {
  return serviceManager_.RegisterServiceEntry(entry, name);
}
