// ODesignedRobotProxy: client of the designed robot ("ODesignedRobot"), the system object that
// knows the robot's design string, the running configuration's lists and named design data blocks.
//
// Each request looks the designed robot up while it is unknown (29 when it is missing) and then
// makes one Call; a failed Call logs "<place> : Call() error <code>" and gives 2. Other statuses
// are the designed robot's, returned unchanged.
#pragma once

#include <cstdint>

#include "runtime/proxies/system_object_proxy.h"
#include "runtime/status.h"

class ODesignedRobotProxy : public OSystemObjectProxy {
 public:
  ODesignedRobotProxy() = default;
  ~ODesignedRobotProxy() override = default;

  [[nodiscard]] OStatus UpdateServiceEntry() override;

  [[nodiscard]] OStatus NewObjectListData(MemoryRegionID* id);
  [[nodiscard]] OStatus DeleteObjectListData(MemoryRegionID id);
  [[nodiscard]] OStatus NewConnectionListData(MemoryRegionID* id);
  [[nodiscard]] OStatus DeleteConnectionListData(MemoryRegionID id);
  [[nodiscard]] OStatus RequireMWInfo(int32_t value);
  [[nodiscard]] OStatus CancelMWInfo(int32_t value);
  [[nodiscard]] OStatus IsMWInfoRequired(int32_t value);
  [[nodiscard]] OStatus FindDesignData(const char* name, MemoryRegionID* id, int32_t* size);
  [[nodiscard]] OStatus DeleteDesignData(MemoryRegionID id);
  // design must hold at least 32 bytes; it receives at most 31 characters and a terminator.
  [[nodiscard]] OStatus GetRobotDesign(char* design);

 private:
  [[nodiscard]] OStatus Request(int32_t selector, const void* request, size_t size, void* reply,
                                size_t replySize, const char* place);
  [[nodiscard]] OStatus NewList(int32_t selector, MemoryRegionID* id, const char* place);
  [[nodiscard]] OStatus DeleteList(int32_t selector, MemoryRegionID id, const char* place);
  [[nodiscard]] OStatus Info(int32_t selector, int32_t value, const char* place);

  OID oid = -1;
};

namespace VELOR {
ODesignedRobotProxy* DRInstance();
}
