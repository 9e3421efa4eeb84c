#include "runtime/object/osystem_object.h"

#include "runtime/kernel/kernel_calls.h"
#include "runtime/object/oobject.h"

// Without a kernel the id stays oNONE_OID, which every use of it takes for no object.
OSystemObject::OSystemObject() : myOID_(oNONE_OID) { (void)WhoAmI(&myOID_); }
OSystemObject::~OSystemObject() = default;

OStatus OSystemObject::DoInit(const OSystemEvent&) { return oSUCCESS; }
OStatus OSystemObject::DoStart(const OSystemEvent&) { return oSUCCESS; }
OStatus OSystemObject::DoStop(const OSystemEvent&) { return oSUCCESS; }
OStatus OSystemObject::DoDestroy(const OSystemEvent&) { return oSUCCESS; }

OStatus OSystemObject::Init(const OSystemEvent& e) { return ReplyLifeCycleStatus(DoInit(e)); }
OStatus OSystemObject::Start(const OSystemEvent& e) { return ReplyLifeCycleStatus(DoStart(e)); }
OStatus OSystemObject::Stop(const OSystemEvent& e) { return ReplyLifeCycleStatus(DoStop(e)); }
OStatus OSystemObject::Destroy(const OSystemEvent& e) { return ReplyLifeCycleStatus(DoDestroy(e)); }
