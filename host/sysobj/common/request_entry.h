// The request entry of a host system object: the true sender and the received bytes go to a
// handler that returns the reply record; an empty reply refuses the record (logged, no answer, so
// a waiting Call fails instead of reading a half-filled reply).
#pragma once

#include <cstdint>
#include <vector>

#include "host/loader/loader.h"
#include "host/sysobj/common/reply.h"
#include "runtime/kernel/kernel_calls.h"
#include "runtime/libc/console_stream.h"
#include "runtime/object/entry_glue.h"

namespace host::sysobj {

template <typename Handler>
void ServeRequest(const char* objectName, int32_t selector, void* message, Handler&& handler) {
  const OID sender = TrueSender();
  size_t size = loader::InvocationSize();
  std::vector<uint8_t> reply = handler(sender, static_cast<const uint8_t*>(message), size);
  if (reply.empty()) {
    ConsolePrintf("%s: refused a request of %zu bytes on selector %d from oid %d\n", objectName,
                  size, selector, sender);
    return;
  }
  // A requester that went away cannot be told anything more.
  (void)Reply(reply.data(), reply.size());
}

}  // namespace host::sysobj
