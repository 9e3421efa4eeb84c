/*
 * Carries requests to the virtual robot object as fixed-size messages, either with Call, which
 * waits for a reply, or with Send, which returns at once. Each request first makes sure the
 * robot's OID is known, then checks its arguments, then fills a record. Asynchronous requests also
 * take an id from a pool shared by all proxies in the process and name the entry that the answer
 * should go to. The caller gives that id back through DoneAsync once the answer has come;
 * otherwise the pool of 32 runs dry.
 */
#include "services/vr/virtual_robot_proxy.h"

#include <cstring>

#include "runtime/kernel/kernel_calls.h"
#include "runtime/object/library_static.h"

QBX_LIBRARY_STATIC OAsyncReqIDManager OVirtualRobotProxy::asyncIDManager_;

// Looks the robot up afresh whatever OID is held; a failure resets it to -1, so the next request
// searches again.
OStatus OVirtualRobotProxy::UpdateServiceEntry() {
  OServiceEntry found;
  if (Find("OVirtualRobot", &found) != 0) {
    oid = -1;
    return oVR_NOT_FOUND;
  }
  oid = found.oid;
  return oSUCCESS;
}

OStatus OVirtualRobotProxy::Lookup() { return oid == -1 ? UpdateServiceEntry() : oSUCCESS; }

OStatus OVirtualRobotProxy::Open(const char* locator, int32_t* primitiveID) {
  if (OStatus st = Lookup(); st != oSUCCESS) return st;
  if (locator == nullptr) {
    *primitiveID = -1;
    return oINVALID_ARG;
  }
  vr::OpenRequest request{vr::kTypeOpen, {}};
  // Copying one byte less than the zeroed field holds keeps the locator terminated; a longer one
  // is cut.
  std::strncpy(request.locator, locator, sizeof request.locator - 1);
  vr::OpenReply reply{vr::kTypeOpenReply, 1, 0};
  if (Call({oid, vr::kSelectorOpen}, &request, sizeof request, &reply, sizeof reply) != 0) {
    *primitiveID = -1;
    return oFAIL;
  }
  *primitiveID = reply.status == oSUCCESS ? reply.id : -1;
  return reply.status;
}

OStatus OVirtualRobotProxy::Close(int32_t primitiveID) {
  if (OStatus st = Lookup(); st != oSUCCESS) return st;
  vr::CloseRequest request{vr::kTypeClose, 1, primitiveID};
  OStatusReply reply;
  if (Call({oid, vr::kSelectorClose}, &request, sizeof request, &reply, sizeof reply) != 0)
    return oFAIL;
  return reply.status;
}

OStatus OVirtualRobotProxy::ReadAsync(const OVRData* items, int n, OServiceEntry reply,
                                      AsyncReqID* id) {
  return SendData(vr::kSelectorReadAsync, items, n, reply, id);
}

OStatus OVirtualRobotProxy::WriteAsync(const OVRData* items, int n, OServiceEntry reply,
                                       AsyncReqID* id) {
  return SendData(vr::kSelectorWriteAsync, items, n, reply, id);
}

OStatus OVirtualRobotProxy::TransferAsync(const OVRData* items, int n, OServiceEntry reply,
                                          AsyncReqID* id) {
  return SendData(vr::kSelectorTransferAsync, items, n, reply, id);
}

OStatus OVirtualRobotProxy::SendData(int32_t selector, const OVRData* items, int n,
                                     OServiceEntry reply, AsyncReqID* id) {
  if (OStatus st = Lookup(); st != oSUCCESS) return st;
  // The record has room for eight items; more cannot be carried, so the request is refused.
  if (n < 0 || n > vr::kMaxDataItems || (n > 0 && items == nullptr)) return oINVALID_ARG;
  // The id is taken only after the checks above, so a refused request uses none. An empty pool is
  // noticed in SendAsync, before anything is sent.
  AsyncReqID allocated = asyncIDManager_.Allocate();
  OVRDataMessage message{vr::kTypeData, reply.oid, reply.selector, allocated, n, {}};
  for (int i = 0; i < vr::kMaxDataItems; ++i)
    message.items[i] = i < n ? items[i] : OVRData{{1, 0, 0, 0}};
  return SendAsync(selector, &message, sizeof message, id, allocated);
}

OStatus OVirtualRobotProxy::Control(int32_t command, const void* data, size_t size, void* out,
                                    size_t outSize) {
  if (OStatus st = Lookup(); st != oSUCCESS) return st;
  // The size is checked against the record's data area before the copy below, which would
  // otherwise run past it. Null data is accepted only with size 0.
  if (size > vr::kControlDataSize || (size > 0 && data == nullptr)) return oINVALID_ARG;
  OVRControlMessage request{vr::kTypeControl,           1, command, -1, -1, 0,
                            static_cast<int32_t>(size), 0, {}};
  if (size > 0) std::memcpy(request.data, data, size);
  OVRControlMessage reply{vr::kTypeControl, 1, -1, -1, -1, 0, 0, 0, {}};
  if (Call({oid, vr::kSelectorControl}, &request, sizeof request, &reply, sizeof reply) != 0)
    return oFAIL;
  // At most the reply's data area is copied, so bytes of a larger buffer beyond it keep their old
  // values. The copy happens whatever the status, so callers must check the status before using
  // the output.
  if (out != nullptr && outSize != 0)
    std::memcpy(out, reply.data, outSize < sizeof reply.data ? outSize : sizeof reply.data);
  return reply.status;
}

OStatus OVirtualRobotProxy::ControlAsync(int32_t command, const void* data, size_t size,
                                         OServiceEntry reply, AsyncReqID* id) {
  if (OStatus st = Lookup(); st != oSUCCESS) return st;
  if (size > vr::kControlDataSize || (size > 0 && data == nullptr)) return oINVALID_ARG;
  AsyncReqID allocated = asyncIDManager_.Allocate();
  OVRControlMessage request{
      vr::kTypeControl,           1, command, reply.oid, reply.selector, allocated,
      static_cast<int32_t>(size), 0, {}};
  if (size > 0) std::memcpy(request.data, data, size);
  return SendAsync(vr::kSelectorControlAsync, &request, sizeof request, id, allocated);
}

// Last step of both asynchronous paths. On success the id stays in use and belongs to the caller.
OStatus OVirtualRobotProxy::SendAsync(int32_t selector, const void* record, size_t size,
                                      AsyncReqID* id, AsyncReqID allocated) {
  if (allocated == kNoAsyncID) {
    *id = kNoAsyncID;
    return oNO_ASYNC_ID;
  }
  // No answer will come for a message that was not sent, so the id goes back to the pool at once.
  if (Send({oid, selector}, record, size) != 0) {
    (void)asyncIDManager_.Free(allocated);  // allocated just before: it is in use
    *id = 0;
    return oFAIL;
  }
  *id = allocated;
  return oSUCCESS;
}

// An id that is not in use, such as one returned twice, is refused with an error status.
OStatus OVirtualRobotProxy::DoneAsync(AsyncReqID id) { return asyncIDManager_.Free(id); }

namespace VELOR {

// The instance is built on first use and shared by later callers, so an OID found by one request
// serves the next.
OVirtualRobotProxy* VRInstance() {
  static OVirtualRobotProxy instance;
  return &instance;
}

}  // namespace VELOR
