// What every host system object's request handler starts and ends with: the sender the kernel saw
// (never the one a request claims) and the {2, status} answer.
#pragma once

#include "runtime/kernel/kernel_calls.h"
#include "runtime/proxies/status_reply.h"

namespace host::sysobj {

inline OID TrueSender() {
  OServiceEntry sender{-1, -1};
  SenderOfInvocation(&sender);
  return sender.oid;
}

inline void ReplyStatus(OStatus status) {
  OStatusReply reply{2, status};
  Reply(&reply, sizeof reply);
}

}  // namespace host::sysobj
