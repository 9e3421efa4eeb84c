/*
 * Makes the kernel call for a proxy and folds any kernel error into oFAIL; the error code itself
 * goes to the log.
 */
#include "runtime/proxies/system_object_proxy.h"

#include "runtime/kernel/kernel_calls.h"
#include "runtime/log/osyslog.h"

OStatus ProxyCall(const char* place, OServiceEntry target, const void* request, size_t size,
                  void* reply, size_t replySize) {
  OStatus error = Call(target, request, size, reply, replySize);
  if (error != oSUCCESS) {
    osyslog(1, "%s : %s %d", place, "Call() error", error);
    return oFAIL;
  }
  return oSUCCESS;
}
