// Request and reply records exchanged with the power manager ("OPowerManager"). One definition,
// used by the proxy in every object and by the host's power manager.
//
// A byte or 16-bit field sits in the first bytes of its 32-bit word; the rest of the word, and
// every reserved word, is padding that the sender leaves zero.
#pragma once

#include <cstddef>
#include <cstdint>

#include "services/values/oboot_condition.h"
#include "services/values/opower_status.h"
#include "services/values/otime.h"

namespace pm {

// Selectors of the power manager's request entries, in the order of the proxy's entries.
inline constexpr int32_t kSelectorSetTime = 4;
inline constexpr int32_t kSelectorSetTimeDif = 5;
inline constexpr int32_t kSelectorSetVolume = 6;
inline constexpr int32_t kSelectorSetMotorPower = 7;
inline constexpr int32_t kSelectorSetPlunger = 8;
inline constexpr int32_t kSelectorSetBmnMode = 9;
inline constexpr int32_t kSelectorSetBmnSpecialMode = 30;
inline constexpr int32_t kSelectorGetTime = 10;
inline constexpr int32_t kSelectorGetTimeDif = 11;
inline constexpr int32_t kSelectorGetVolume = 12;
inline constexpr int32_t kSelectorGetBootCondition = 13;
inline constexpr int32_t kSelectorGetBmnMode = 14;
inline constexpr int32_t kSelectorGetBmnSpecialMode = 31;
inline constexpr int32_t kSelectorGetPowerStatus = 15;
inline constexpr int32_t kSelectorWriteDataStream = 20;
inline constexpr int32_t kSelectorReadDataStream = 21;
inline constexpr int32_t kSelectorSetAlarm = 16;
inline constexpr int32_t kSelectorCancelAlarm = 17;
inline constexpr int32_t kSelectorSetStationRegister = 22;
inline constexpr int32_t kSelectorGetStationRegister = 23;
inline constexpr int32_t kSelectorObservePowerStatus = 18;
inline constexpr int32_t kSelectorUnobservePowerStatus = 19;
inline constexpr int32_t kSelectorShutdown = 24;
inline constexpr int32_t kSelectorPowerOff = 25;
inline constexpr int32_t kSelectorUnused = 34;  // published, but no request uses it

inline constexpr int kEntryCount = 25;
// The selector of each of the proxy's entries, by entry number.
inline constexpr int32_t kEntrySelectors[kEntryCount] = {kSelectorSetTime,
                                                         kSelectorSetTimeDif,
                                                         kSelectorSetVolume,
                                                         kSelectorSetMotorPower,
                                                         kSelectorSetPlunger,
                                                         kSelectorSetBmnMode,
                                                         kSelectorSetBmnSpecialMode,
                                                         kSelectorGetTime,
                                                         kSelectorGetTimeDif,
                                                         kSelectorGetVolume,
                                                         kSelectorGetBootCondition,
                                                         kSelectorGetBmnMode,
                                                         kSelectorGetBmnSpecialMode,
                                                         kSelectorGetPowerStatus,
                                                         kSelectorWriteDataStream,
                                                         kSelectorReadDataStream,
                                                         kSelectorSetAlarm,
                                                         kSelectorCancelAlarm,
                                                         kSelectorSetStationRegister,
                                                         kSelectorGetStationRegister,
                                                         kSelectorObservePowerStatus,
                                                         kSelectorUnobservePowerStatus,
                                                         kSelectorShutdown,
                                                         kSelectorPowerOff,
                                                         kSelectorUnused};

inline constexpr int32_t kTypeTime = 1028;
inline constexpr int32_t kTypePowerStatus = 1030;
inline constexpr int32_t kTypeMotorPower = 1031;
inline constexpr int32_t kTypePlunger = 1032;
inline constexpr int32_t kTypeAlarm = 1033;
inline constexpr int32_t kTypeObserve = 1034;
inline constexpr int32_t kTypeVolume = 1035;
inline constexpr int32_t kTypeDataStream = 1036;
inline constexpr int32_t kTypeStationRegister = 1037;
inline constexpr int32_t kTypeBootCondition = 1038;
inline constexpr int32_t kTypeBmnMode = 1039;
inline constexpr int32_t kTypeBmnSpecialMode = 1040;

inline constexpr int kVolumeLevels = 4;       // volumes 0..3
inline constexpr int kStationRegisters = 15;  // registers 0..14
inline constexpr int8_t kMaxTimeDif = 12;     // hours, either way

// OTime as it travels: the clock, the time difference and three bytes of padding.
struct TimeWire {
  int32_t clock = 0;
  int8_t timeDif = OTime::kUnsetTimeDif;
  uint8_t pad[3] = {};
};
static_assert(sizeof(TimeWire) == 8);
static_assert(offsetof(TimeWire, clock) == 0 && offsetof(TimeWire, timeDif) == 4 &&
              offsetof(TimeWire, pad) == 5);

inline TimeWire ToWire(const OTime& t) { return TimeWire{t.GetClock(), t.GetTimeDif(), {}}; }
inline OTime FromWire(const TimeWire& t) { return OTime(t.clock, t.timeDif); }

// {1028; OTime}: SetTime, SetTimeDif, and the reply of GetTime and GetTimeDif.
struct TimeRecord {
  int32_t type = kTypeTime;
  TimeWire time;
};
static_assert(sizeof(TimeRecord) == 12);
static_assert(offsetof(TimeRecord, type) == 0 && offsetof(TimeRecord, time) == 4);

// {type; u8 value}: volume, motor power, plunger, Bmn special mode (requests and replies).
struct ByteRecord {
  int32_t type = 0;
  uint8_t value = 0;
  uint8_t pad[3] = {};
};
static_assert(sizeof(ByteRecord) == 8);
static_assert(offsetof(ByteRecord, type) == 0 && offsetof(ByteRecord, value) == 4 &&
              offsetof(ByteRecord, pad) == 5);

// {1039; u16 mode}: SetBmnMode and the reply of GetBmnMode.
struct HalfRecord {
  int32_t type = kTypeBmnMode;
  uint16_t value = 0;
  uint8_t pad[2] = {};
};
static_assert(sizeof(HalfRecord) == 8);
static_assert(offsetof(HalfRecord, type) == 0 && offsetof(HalfRecord, value) == 4 &&
              offsetof(HalfRecord, pad) == 6);

// {1038; OBootCondition}: Shutdown, and the reply of GetBootCondition.
struct BootConditionRecord {
  int32_t type = kTypeBootCondition;
  OBootCondition condition;
};
static_assert(sizeof(BootConditionRecord) == 20);
static_assert(offsetof(BootConditionRecord, type) == 0 &&
              offsetof(BootConditionRecord, condition) == 4);

// {1030; OPowerStatus}: the reply of GetPowerStatus.
struct PowerStatusRecord {
  int32_t type = kTypePowerStatus;
  OPowerStatus status;
};
static_assert(sizeof(PowerStatusRecord) == 24);
static_assert(offsetof(PowerStatusRecord, type) == 0 && offsetof(PowerStatusRecord, status) == 4);

// {1036; u8 kind; a; b; size; reply entry}: WriteDataStream and ReadDataStream.
struct DataStreamRequest {
  int32_t type = kTypeDataStream;
  uint8_t kind = 0;
  uint8_t pad[3] = {};
  uint32_t a = 0;
  uint32_t b = 0;
  uint32_t size = 0;
  int32_t replyOid = -1;
  int32_t replySelector = -1;
};
static_assert(sizeof(DataStreamRequest) == 28);
static_assert(offsetof(DataStreamRequest, type) == 0 && offsetof(DataStreamRequest, kind) == 4 &&
              offsetof(DataStreamRequest, pad) == 5 && offsetof(DataStreamRequest, a) == 8 &&
              offsetof(DataStreamRequest, b) == 12 && offsetof(DataStreamRequest, size) == 16 &&
              offsetof(DataStreamRequest, replyOid) == 20 &&
              offsetof(DataStreamRequest, replySelector) == 24);

// {1033; OTime; reply entry}: SetAlarm, and CancelAlarm with a default OTime.
struct AlarmRequest {
  int32_t type = kTypeAlarm;
  TimeWire time;
  int32_t replyOid = -1;
  int32_t replySelector = -1;
};
static_assert(sizeof(AlarmRequest) == 20);
static_assert(offsetof(AlarmRequest, type) == 0 && offsetof(AlarmRequest, time) == 4 &&
              offsetof(AlarmRequest, replyOid) == 12 &&
              offsetof(AlarmRequest, replySelector) == 16);

// Request {1037; reserved; u8 register; value} of both station-register requests, and the reply
// {1037; status; reserved; value} of GetStationRegister.
struct StationRegisterRecord {
  int32_t type = kTypeStationRegister;
  int32_t status = 0;  // reserved in the request
  uint8_t reg = 0;     // reserved in the reply
  uint8_t pad[3] = {};
  uint32_t value = 0;
};
static_assert(sizeof(StationRegisterRecord) == 16);
static_assert(offsetof(StationRegisterRecord, type) == 0 &&
              offsetof(StationRegisterRecord, status) == 4 &&
              offsetof(StationRegisterRecord, reg) == 8 &&
              offsetof(StationRegisterRecord, pad) == 9 &&
              offsetof(StationRegisterRecord, value) == 12);

// {1034; reply entry; OPowerStatus}: ObservePowerStatus, and UnobservePowerStatus with a default
// OPowerStatus.
struct ObserveRequest {
  int32_t type = kTypeObserve;
  int32_t replyOid = -1;
  int32_t replySelector = -1;
  OPowerStatus status;
};
static_assert(sizeof(ObserveRequest) == 32);
static_assert(offsetof(ObserveRequest, type) == 0 && offsetof(ObserveRequest, replyOid) == 4 &&
              offsetof(ObserveRequest, replySelector) == 8 &&
              offsetof(ObserveRequest, status) == 12);

// The largest data-stream size a request of that kind may name.
inline uint32_t WriteStreamLimit(uint8_t kind) { return kind == 1 ? 6 : kind == 2 ? 32 : 124; }
inline uint32_t ReadStreamLimit(uint8_t kind) { return kind == 3 ? 32 : kind == 4 ? 7 : 124; }

}  // namespace pm
