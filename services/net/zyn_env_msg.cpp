/*
 * Fills in the head of a message and hands the whole message to a stack object, one-way or
 * synchronously.
 */
#include "services/net/zyn_env_msg.h"

#include "runtime/kernel/kernel_calls.h"

OID zynEnvMsg::myOID = oNONE_OID;
int zynEnvMsg::myOIDValid = 0;

void zynEnvMsg::Stamp(uint32_t messageSize) {
  // The flag is set only on success, so after a failed WhoAmI the next message asks again.
  if (myOIDValid == 0 && WhoAmI(&myOID) == oSUCCESS) myOIDValid = 1;
  sender = myOID;
  size = messageSize;
}

int zynEnvMsg::Send(const zynStackRef& stack, OID reply, int32_t sendValue, uint32_t messageSize) {
  replyOID = reply;
  value = sendValue;
  synchronous = 0;
  Stamp(messageSize);
  return ::Send({stack.oid, selector}, this, messageSize) == oSUCCESS ? 0 : 1;
}

int zynEnvMsg::Call(const zynStackRef& stack, uint32_t messageSize) {
  synchronous = 1;
  Stamp(messageSize);
  return ::Call({stack.oid, selector}, this, messageSize, this, messageSize) == oSUCCESS ? 0 : 1;
}
