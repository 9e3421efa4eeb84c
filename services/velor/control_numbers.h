// Control numbers of the virtual robot's Control request, and the small records some of them carry
// in the control data area. Shared by the VELOR functions and the simulated robot.
#pragma once

#include <cstddef>
#include <cstdint>

namespace velor {

inline constexpr int32_t kNewFbkImageVector = 2;
inline constexpr int32_t kDeleteFbkImageVector = 3;
inline constexpr int32_t kNewSyncKey = 4;
inline constexpr int32_t kCancelSyncKey = 5;
inline constexpr int32_t kNewSoundVector = 6;
inline constexpr int32_t kDeleteSoundVector = 7;
inline constexpr int32_t kEnableJointGain = 8;
inline constexpr int32_t kDisableJointGain = 9;
inline constexpr int32_t kSetJointGain = 11;
inline constexpr int32_t kRegisterDefaultJointGain = 12;
inline constexpr int32_t kSetDefaultJointGain = 13;
inline constexpr int32_t kGetJointValue = 14;
inline constexpr int32_t kGetSensorValue = 15;
inline constexpr int32_t kSetCdtVector = 18;
inline constexpr int32_t kGetJointGain = 20;
inline constexpr int32_t kGetDefaultJointGain = 21;
inline constexpr int32_t kNewPrimitiveMap = 256;
inline constexpr int32_t kDeletePrimitiveMap = 257;
inline constexpr int32_t kNewCPCTree = 258;
inline constexpr int32_t kDeleteCPCTree = 259;
inline constexpr int32_t kGetDevID = 260;
inline constexpr int32_t kSaveErrorFactor = 265;
inline constexpr int32_t kDisableSaveEeprom = 268;
inline constexpr int32_t kCalibrateLinear1 = 512;
inline constexpr int32_t kCalibrateLinear2 = 513;
inline constexpr int32_t kCalibrateLinear1P4 = 514;

}  // namespace velor

// Joint gain record: the primitive and six values in the caller's order (three gains, then three
// shifts, as the engines pass them).
struct OJointGainRecord {
  int32_t primitiveID;
  uint16_t value[6];
};
static_assert(sizeof(OJointGainRecord) == 16);
static_assert(offsetof(OJointGainRecord, value) == 4);

struct OJointValue {
  int32_t word[4];
};
static_assert(sizeof(OJointValue) == 16);

struct OSensorValue {
  int32_t word[4];
};
static_assert(sizeof(OSensorValue) == 16);

struct ODevIDRequest {
  char name[16];
  int32_t value;
  int32_t devID;
};
static_assert(sizeof(ODevIDRequest) == 24);
static_assert(offsetof(ODevIDRequest, value) == 16);
static_assert(offsetof(ODevIDRequest, devID) == 20);

// Answer of the sound-vector control: the region the virtual robot made and a word for the header.
struct OSoundVectorAnswer {
  int32_t memoryRegionID;
  int32_t word1;
};
static_assert(sizeof(OSoundVectorAnswer) == 8);
