// OVirtualRobotProxy: client of the virtual robot ("OVirtualRobot"), the system object for joints,
// sensors, camera and sound. Opens and closes primitives, sends data transfers and control
// requests, and hands out the asynchronous request ids that the virtual robot echoes back.
//
// Every request looks the virtual robot up first while it is unknown (6 when it is missing) and
// logs nothing; a failed Call gives 2.
#pragma once

#include <cstddef>
#include <cstdint>

#include "runtime/proxies/system_object_proxy.h"
#include "runtime/status.h"
#include "services/vr/async_req_id_manager.h"
#include "services/vr/vr_records.h"

class OVirtualRobotProxy : public OSystemObjectProxy {
 public:
  OVirtualRobotProxy() = default;
  ~OVirtualRobotProxy() override = default;

  [[nodiscard]] OStatus UpdateServiceEntry() override;

  [[nodiscard]] OStatus Open(const char* locator, int32_t* primitiveID);
  [[nodiscard]] OStatus Close(int32_t primitiveID);
  [[nodiscard]] OStatus ReadAsync(const OVRData* items, int n, OServiceEntry reply, AsyncReqID* id);
  [[nodiscard]] OStatus WriteAsync(const OVRData* items, int n, OServiceEntry reply,
                                   AsyncReqID* id);
  [[nodiscard]] OStatus TransferAsync(const OVRData* items, int n, OServiceEntry reply,
                                      AsyncReqID* id);
  [[nodiscard]] OStatus Control(int32_t command, const void* data, size_t size, void* out,
                                size_t outSize);
  [[nodiscard]] OStatus ControlAsync(int32_t command, const void* data, size_t size,
                                     OServiceEntry reply, AsyncReqID* id);
  [[nodiscard]] OStatus DoneAsync(AsyncReqID id);

  static OAsyncReqIDManager asyncIDManager_;

 private:
  [[nodiscard]] OStatus Lookup();
  [[nodiscard]] OStatus SendData(int32_t selector, const OVRData* items, int n, OServiceEntry reply,
                                 AsyncReqID* id);
  [[nodiscard]] OStatus SendAsync(int32_t selector, const void* record, size_t size, AsyncReqID* id,
                                  AsyncReqID allocated);

  OID oid = -1;
};

namespace VELOR {
OVirtualRobotProxy* VRInstance();
}
