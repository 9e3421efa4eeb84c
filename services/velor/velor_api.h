// VELOR functions for joints, sensors, sync keys, the robot design and fatal-error reports. Most
// are one Control request to the virtual robot (6 when it is missing, 2 when the Call fails, else
// the virtual robot's status); the design functions go to the designed robot, Fatal and
// GetFlashCardStatus to the system logger, SetVolumeSwitch and SetTimeDifference to the power
// manager.
#pragma once

#include <cstdint>

#include "runtime/types.h"
#include "services/velor/control_numbers.h"

namespace VELOR {

[[nodiscard]] OStatus OpenPrimitiveByLocator(const char* locator, int32_t* primitiveID);
[[nodiscard]] OStatus NewSyncKey(uint32_t* key);
[[nodiscard]] OStatus CancelSyncKey(uint32_t key);
[[nodiscard]] OStatus DivideSyncKey(uint32_t key, uint32_t* upper, uint32_t* lower);

[[nodiscard]] OStatus EnableJointGain(int32_t primitiveID);
[[nodiscard]] OStatus DisableJointGain(int32_t primitiveID);
[[nodiscard]] OStatus SetJointGain(int32_t primitiveID, uint16_t v0, uint16_t v1, uint16_t v2,
                                   uint16_t v3, uint16_t v4, uint16_t v5);
[[nodiscard]] OStatus RegisterDefaultJointGain(int32_t primitiveID, uint16_t v0, uint16_t v1,
                                               uint16_t v2, uint16_t v3, uint16_t v4, uint16_t v5);
[[nodiscard]] OStatus SetDefaultJointGain(int32_t primitiveID);
[[nodiscard]] OStatus GetJointGain(int32_t primitiveID, uint16_t* v0, uint16_t* v1, uint16_t* v2,
                                   uint16_t* v3, uint16_t* v4, uint16_t* v5);
[[nodiscard]] OStatus GetDefaultJointGain(int32_t primitiveID, uint16_t* v0, uint16_t* v1,
                                          uint16_t* v2, uint16_t* v3, uint16_t* v4, uint16_t* v5);
[[nodiscard]] OStatus GetJointValue(int32_t primitiveID, OJointValue* value);
[[nodiscard]] OStatus GetSensorValue(int32_t primitiveID, OSensorValue* value);
[[nodiscard]] OStatus SetCdtVectorData(MemoryRegionID id);
[[nodiscard]] OStatus GetDevID(const char* name, int32_t value, int32_t* devID);
[[nodiscard]] OStatus SaveErrorFactor(uint8_t factor);

[[nodiscard]] OStatus GetRobotDesign(char* design);  // design: at least 32 bytes
[[nodiscard]] OStatus FindDesignData(const char* name, MemoryRegionID* id, void** data,
                                     int32_t* size);
[[nodiscard]] OStatus DeleteDesignData(MemoryRegionID id);
[[nodiscard]] OStatus IsMWInfoRequired(int32_t value, bool* required);

// The speaker volume (0-3) and the local time difference (-12..12 hours) at the power manager:
// OPowerManagerProxy::SetVolume and SetTimeDif on PMInstance(), and their results.
[[nodiscard]] OStatus SetVolumeSwitch(uint8_t volume);
[[nodiscard]] OStatus SetTimeDifference(int8_t timeDif);

[[nodiscard]] OStatus Fatal(int32_t code);
[[nodiscard]] OStatus GetFlashCardStatus(int32_t* status);

}  // namespace VELOR
