// What every host system object's request handler starts and ends with: the sender the kernel saw
// (never the one a request claims) and the {2, status} answer.
#pragma once

#include "runtime/kernel/kernel_calls.h"
#include "runtime/proxies/status_reply.h"

namespace host::sysobj {

inline OID TrueSender() {
  OServiceEntry sender{-1, -1};
  // Outside an invocation the sender stays {-1, -1}, which is no object.
  (void)SenderOfInvocation(&sender);
  return sender.oid;
}

inline void ReplyStatus(OStatus status) {
  OStatusReply reply{2, status};
  // A requester that went away cannot be told anything more.
  (void)Reply(&reply, sizeof reply);
}

}  // namespace host::sysobj
