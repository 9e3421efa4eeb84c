/*
 * Runs a life-cycle call as a hook followed by a reply: Init, Start and Stop hand the event to the
 * virtual DoInit, DoStart or DoStop and send back whatever status it gives, failures included.
 */
#include "runtime/object/life_cycle_base.h"

#include "runtime/kernel/kernel_calls.h"
#include "runtime/object/life_cycle_message.h"

OStatus ReplyLifeCycleStatus(OStatus status) {
  LifeCycleReply reply{kStatusReplyType, status};
  return Reply(&reply, sizeof reply);
}

// Without a kernel the id stays oNONE_OID, which every use of it takes for no object.
OLifeCycleBase::OLifeCycleBase() : myOID_(oNONE_OID) { (void)WhoAmI(&myOID_); }
OLifeCycleBase::~OLifeCycleBase() = default;

// The default hooks succeed, so an object overrides just the phases it has work for.
OStatus OLifeCycleBase::DoInit(const OSystemEvent&) { return oSUCCESS; }
OStatus OLifeCycleBase::DoStart(const OSystemEvent&) { return oSUCCESS; }
OStatus OLifeCycleBase::DoStop(const OSystemEvent&) { return oSUCCESS; }
OStatus OLifeCycleBase::DoDestroy(const OSystemEvent&) { return oSUCCESS; }

OStatus OLifeCycleBase::Init(const OSystemEvent& event) {
  return ReplyLifeCycleStatus(DoInit(event));
}
OStatus OLifeCycleBase::Start(const OSystemEvent& event) {
  return ReplyLifeCycleStatus(DoStart(event));
}
OStatus OLifeCycleBase::Stop(const OSystemEvent& event) {
  return ReplyLifeCycleStatus(DoStop(event));
}
