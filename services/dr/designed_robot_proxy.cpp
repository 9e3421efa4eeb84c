/*
 * Turns each public call into one fixed-layout record sent to the designed robot and hands back
 * the status word of the reply. The public methods add only a selector and a place name for the
 * log; NewList, DeleteList and Info build the records that several of them share, and all requests
 * pass through Request. The one piece of state is oid, where -1 means not looked up yet; the first
 * request fills it and later ones reuse it.
 */
#include "services/dr/designed_robot_proxy.h"

#include <cstring>

#include "runtime/kernel/kernel_calls.h"
#include "runtime/proxies/status_reply.h"
#include "services/dr/dr_records.h"

// On failure oid goes back to -1, so the next request tries the lookup again instead of calling a
// stale object.
OStatus ODesignedRobotProxy::UpdateServiceEntry() {
  OServiceEntry found;
  if (Find("ODesignedRobot", &found) != 0) {
    oid = -1;
    return oSYSTEM_OBJECT_NOT_FOUND;
  }
  oid = found.oid;
  return oSUCCESS;
}

// Lookup, then one Call. Returns 0 when the reply is there to read.
OStatus ODesignedRobotProxy::Request(int32_t selector, const void* request, size_t size,
                                     void* reply, size_t replySize, const char* place) {
  // The lookup runs only while oid is unknown. When it fails, its status is returned and no Call
  // is made, so the reply keeps the values the caller put in it.
  if (oid == -1) {
    if (OStatus st = UpdateServiceEntry(); st != oSUCCESS) return st;
  }
  return ProxyCall(place, {oid, selector}, request, size, reply, replySize);
}

// A nonzero result from Request means there is no reply, and *id is left untouched. Once a reply
// has arrived, *id is written even if its status reports an error, so check the status before
// using the id.
OStatus ODesignedRobotProxy::NewList(int32_t selector, MemoryRegionID* id, const char* place) {
  dr::ZeroRequest request{0};
  dr::ListReply reply{10, 0, 0};
  if (OStatus st = Request(selector, &request, sizeof request, &reply, sizeof reply, place))
    return st;
  *id = reply.id;
  return reply.status;
}

OStatus ODesignedRobotProxy::DeleteList(int32_t selector, MemoryRegionID id, const char* place) {
  dr::RegionRequest request{10, id, 1};
  OStatusReply reply;
  if (OStatus st = Request(selector, &request, sizeof request, &reply, sizeof reply, place))
    return st;
  return reply.status;
}

// Only the status travels back; the value word of the reply is not passed on. IsMWInfoRequired
// therefore gives its answer through the returned status alone.
OStatus ODesignedRobotProxy::Info(int32_t selector, int32_t value, const char* place) {
  dr::InfoRecord request{11, value, 1};
  dr::InfoRecord reply{11, 0, 1};
  if (OStatus st = Request(selector, &request, sizeof request, &reply, sizeof reply, place))
    return st;
  return reply.status;
}

OStatus ODesignedRobotProxy::NewObjectListData(MemoryRegionID* id) {
  return NewList(dr::kSelectorNewObjectList, id, "ODesignedRobotProxy::NewObjectList()");
}

OStatus ODesignedRobotProxy::DeleteObjectListData(MemoryRegionID id) {
  return DeleteList(dr::kSelectorDeleteObjectList, id, "ODesignedRobotProxy::DeleteObjectList()");
}

OStatus ODesignedRobotProxy::NewConnectionListData(MemoryRegionID* id) {
  return NewList(dr::kSelectorNewConnectionList, id, "ODesignedRobotProxy::NewConnectionList()");
}

OStatus ODesignedRobotProxy::DeleteConnectionListData(MemoryRegionID id) {
  return DeleteList(dr::kSelectorDeleteConnectionList, id,
                    "ODesignedRobotProxy::DeleteConnectionList()");
}

OStatus ODesignedRobotProxy::RequireMWInfo(int32_t value) {
  return Info(dr::kSelectorRequireMWInfo, value, "ODesignedRobotProxy::RequireMWInfo()");
}

OStatus ODesignedRobotProxy::CancelMWInfo(int32_t value) {
  return Info(dr::kSelectorCancelMWInfo, value, "ODesignedRobotProxy::CancelMWInfo()");
}

OStatus ODesignedRobotProxy::IsMWInfoRequired(int32_t value) {
  return Info(dr::kSelectorIsMWInfoRequired, value, "ODesignedRobotProxy::IsMWInfoRequired()");
}

// Both outputs are set before the request, so a failed lookup or Call leaves -1 and 0 rather than
// old values.
OStatus ODesignedRobotProxy::FindDesignData(const char* name, MemoryRegionID* id, int32_t* size) {
  *id = -1;
  *size = 0;
  dr::FindDesignDataRequest request{14, {}};
  // The request starts zeroed and at most 127 characters are copied, so the name stays terminated;
  // a longer name is cut. A null name is sent as an empty one.
  if (name != nullptr) std::strncpy(request.name, name, sizeof request.name - 1);
  dr::DesignDataRecord reply{15, -1, 0, 1};
  if (OStatus st = Request(dr::kSelectorFindDesignData, &request, sizeof request, &reply,
                           sizeof reply, "ODesignedRobotProxy::FindDesignData()"))
    return st;
  *id = reply.id;
  *size = reply.size;
  return reply.status;
}

OStatus ODesignedRobotProxy::DeleteDesignData(MemoryRegionID id) {
  dr::DesignDataRecord request{15, id, 0, 1};
  OStatusReply reply;
  if (OStatus st = Request(dr::kSelectorDeleteDesignData, &request, sizeof request, &reply,
                           sizeof reply, "ODesignedRobotProxy::DeleteDesignData()"))
    return st;
  return reply.status;
}

OStatus ODesignedRobotProxy::GetRobotDesign(char* design) {
  dr::DesignReply reply{13, {}, 1};
  if (OStatus st = Request(dr::kSelectorGetRobotDesign, nullptr, 0, &reply, sizeof reply,
                           "ODesignedRobotProxy::GetRobotDesign()"))
    return st;
  // The reply's text need not be terminated; the caller's buffer holds 32 bytes.
  size_t n = strnlen(reply.design, dr::kDesignSize - 1);
  // With 32 nonzero bytes in the reply, n is 31 and the terminator lands in design[31], the last
  // byte of the caller's buffer.
  std::memcpy(design, reply.design, n);
  design[n] = '\0';
  return reply.status;
}

namespace VELOR {

// The instance is created on the first call and shared by its callers, so they also share the
// cached oid. It must not be deleted.
ODesignedRobotProxy* DRInstance() {
  static ODesignedRobotProxy instance;
  return &instance;
}

}  // namespace VELOR
