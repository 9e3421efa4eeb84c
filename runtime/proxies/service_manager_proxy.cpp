/*
 * Sends requests to the service manager through one private step, Request, which looks the manager
 * up when no OID is held, makes the synchronous call and returns the status word of the reply. The
 * public request methods just fill a message and choose its selector.
 */
#include "runtime/proxies/service_manager_proxy.h"

#include <cstring>

#include "runtime/kernel/kernel_calls.h"
#include "runtime/proxies/service_manager_messages.h"
#include "runtime/proxies/status_reply.h"

OStatus OServiceManagerProxy::UpdateServiceEntry() {
  OServiceEntry found;
  if (Find("OServiceManager", &found) != oSUCCESS) {
    oid = -1;
    return oSYSTEM_OBJECT_NOT_FOUND;
  }
  oid = found.oid;
  return oSUCCESS;
}

OStatus OServiceManagerProxy::Request(const char* place, int32_t selector, const void* request,
                                      size_t size) {
  // A found OID is kept, so later requests skip the lookup. A failed call does not reset it; only
  // a failed lookup sets it back to -1.
  if (oid == -1) {
    if (OStatus s = UpdateServiceEntry(); s != oSUCCESS) return s;
  }
  OStatusReply reply;
  if (OStatus s = ProxyCall(place, {oid, selector}, request, size, &reply, sizeof reply);
      s != oSUCCESS) {
    return s;
  }
  return reply.status;
}

OStatus OServiceManagerProxy::RegisterServiceEntry(const OServiceEntry& entry, const char* name) {
  // The name field starts zeroed and at most 127 bytes are copied, so its last byte stays NUL; a
  // name of 130 characters would be registered as its first 127.
  ORegisterServiceEntryRequest request;
  request.oid = entry.oid;
  request.selector = entry.selector;
  // The caller keeps names shorter than the field; the copy is bounded all the same.
  std::strncpy(request.name, name, sizeof request.name - 1);
  return Request("OServiceManagerProxy::RegisterServiceEntry()", kServiceManagerRegisterSelector,
                 &request, sizeof request);
}

OStatus OServiceManagerProxy::CleanUpServiceEntriesOf(OID oid) {
  OCleanUpServiceEntriesRequest request;
  request.oid = oid;
  return Request("OServiceManagerProxy::CleanUpServiceEntriesOf()", kServiceManagerCleanUpSelector,
                 &request, sizeof request);
}

OStatus OServiceManagerProxy::Connect() {
  OServiceManagerPlainRequest request;
  return Request("OServiceManagerProxy::Connect()", kServiceManagerConnectSelector, &request,
                 sizeof request);
}

OStatus OServiceManagerProxy::Disconnect() {
  OServiceManagerPlainRequest request;
  return Request("OServiceManagerProxy::Disconnect()", kServiceManagerDisconnectSelector, &request,
                 sizeof request);
}
