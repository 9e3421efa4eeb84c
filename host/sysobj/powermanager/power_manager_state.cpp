#include "host/sysobj/powermanager/power_manager_state.h"

#include <cinttypes>
#include <cstdio>
#include <cstring>

#include "runtime/proxies/status_reply.h"
#include "services/pm/pm_records.h"
#include "services/values/otime.h"

namespace host::sysobj::powermanager {

namespace {

template <typename T>
std::vector<uint8_t> Bytes(const T& reply) {
  const auto* p = reinterpret_cast<const uint8_t*>(&reply);
  return std::vector<uint8_t>(p, p + sizeof(T));
}

std::vector<uint8_t> Status(OStatus status) { return Bytes(OStatusReply{2, status}); }

// The record of a request: false when it is too short or carries another type word.
template <typename T>
bool Take(const uint8_t* request, size_t size, int32_t type, T* out) {
  if (size < sizeof(T)) return false;
  std::memcpy(out, request, sizeof(T));
  return out->type == type;
}

}  // namespace

int32_t PowerManagerState::Clock(uint64_t nowUs) const {
  return static_cast<int32_t>(clockAtZero_ + static_cast<int64_t>(nowUs / 1000000));
}

OPowerStatus PowerManagerState::PowerStatus() const {
  uint32_t robot = kStationConnectedBit | kExternalPowerBit | kBatteryConnectedBit |
                   kBatteryFullBit | kPowerGoodBit;
  if (motorPower_) robot |= kMotorPowerBit;
  if (plunger_) robot |= kPlungerBit;
  // A full 2000 mAh battery at 25 degrees and 8.4 V, no current while on the station.
  return OPowerStatus(robot, kBatteryFullyCharged | kBatteryInitialized, 2000, 25, 2000, 8400, 0,
                      timeDif_, volume_);
}

size_t PowerManagerState::Alarms(OID sender) const {
  size_t n = 0;
  for (const auto& [entry, clock] : alarms_) n += entry.first == sender ? 1 : 0;
  return n;
}

size_t PowerManagerState::Observers(OID sender) const {
  size_t n = 0;
  for (const EntryKey& entry : observers_) n += entry.first == sender ? 1 : 0;
  return n;
}

std::vector<uint8_t> PowerManagerState::Answer(int32_t selector, OID sender, const uint8_t* request,
                                               size_t size, uint64_t nowUs) {
  using namespace pm;
  switch (selector) {
    case kSelectorSetTime:
    case kSelectorSetTimeDif: {
      TimeRecord r;
      if (!Take(request, size, kTypeTime, &r)) return {};
      bool keepDif = selector == kSelectorSetTime && r.time.timeDif == OTime::kUnsetTimeDif;
      if (!keepDif && !ValidTimeDif(r.time.timeDif)) return Status(oINVALID_ARG);
      if (!keepDif) timeDif_ = r.time.timeDif;
      if (selector == kSelectorSetTime)
        clockAtZero_ = int64_t{r.time.clock} - static_cast<int64_t>(nowUs / 1000000);
      return Status(oSUCCESS);
    }
    case kSelectorSetVolume: {
      ByteRecord r;
      if (!Take(request, size, kTypeVolume, &r)) return {};
      if (r.value >= kVolumeLevels) return Status(oINVALID_ARG);
      volume_ = r.value;
      return Status(oSUCCESS);
    }
    case kSelectorSetMotorPower:
    case kSelectorSetPlunger: {
      ByteRecord r;
      bool motor = selector == kSelectorSetMotorPower;
      if (!Take(request, size, motor ? kTypeMotorPower : kTypePlunger, &r)) return {};
      (motor ? motorPower_ : plunger_) = r.value != 0;
      return Status(oSUCCESS);
    }
    case kSelectorSetBmnMode: {
      HalfRecord r;
      if (!Take(request, size, kTypeBmnMode, &r)) return {};
      bmnMode_ = r.value;
      return Status(oSUCCESS);
    }
    case kSelectorSetBmnSpecialMode: {
      ByteRecord r;
      if (!Take(request, size, kTypeBmnSpecialMode, &r)) return {};
      bmnSpecialMode_ = r.value;
      return Status(oSUCCESS);
    }
    case kSelectorGetTime:
    case kSelectorGetTimeDif:
      return Bytes(TimeRecord{kTypeTime, ToWire(OTime(Clock(nowUs), timeDif_))});
    case kSelectorGetVolume: return Bytes(ByteRecord{kTypeVolume, volume_, {}});
    case kSelectorGetBootCondition:
      return Bytes(BootConditionRecord{kTypeBootCondition, OBootCondition(kBootByPowerSwitch)});
    case kSelectorGetBmnMode: return Bytes(HalfRecord{kTypeBmnMode, bmnMode_, {}});
    case kSelectorGetBmnSpecialMode:
      return Bytes(ByteRecord{kTypeBmnSpecialMode, bmnSpecialMode_, {}});
    case kSelectorGetPowerStatus: return Bytes(PowerStatusRecord{kTypePowerStatus, PowerStatus()});
    case kSelectorWriteDataStream:
    case kSelectorReadDataStream: {
      DataStreamRequest r;
      if (!Take(request, size, kTypeDataStream, &r)) return {};
      uint32_t limit =
          selector == kSelectorWriteDataStream ? WriteStreamLimit(r.kind) : ReadStreamLimit(r.kind);
      if (r.replyOid != sender || r.size > limit) return Status(oINVALID_ARG);
      return Status(oSUCCESS);
    }
    case kSelectorSetAlarm:
    case kSelectorCancelAlarm: {
      AlarmRequest r;
      if (!Take(request, size, kTypeAlarm, &r)) return {};
      if (r.replyOid != sender) return Status(oINVALID_ARG);
      EntryKey entry{r.replyOid, r.replySelector};
      if (selector == kSelectorSetAlarm) {
        alarms_[entry] = r.time.clock;
        return Status(oSUCCESS);
      }
      return Status(alarms_.erase(entry) ? oSUCCESS : kNothingThere);
    }
    case kSelectorObservePowerStatus:
    case kSelectorUnobservePowerStatus: {
      ObserveRequest r;
      if (!Take(request, size, kTypeObserve, &r)) return {};
      if (r.replyOid != sender) return Status(oINVALID_ARG);
      EntryKey entry{r.replyOid, r.replySelector};
      if (selector == kSelectorObservePowerStatus) {
        observers_.insert(entry);
        return Status(oSUCCESS);
      }
      return Status(observers_.erase(entry) ? oSUCCESS : kNothingThere);
    }
    case kSelectorSetStationRegister:
    case kSelectorGetStationRegister: {
      StationRegisterRecord r;
      if (!Take(request, size, kTypeStationRegister, &r)) return {};
      StationRegisterRecord reply;
      if (r.reg >= kStationRegisters) {
        reply.status = oINVALID_ARG;
      } else if (selector == kSelectorSetStationRegister) {
        stationRegisters_[r.reg] = r.value;
      } else {
        reply.value = stationRegisters_[r.reg];
      }
      if (selector == kSelectorSetStationRegister) return Status(reply.status);
      return Bytes(reply);
    }
    default: return {};
  }
}

std::string PowerManagerState::Notice(int32_t selector, OID sender, const uint8_t* request,
                                      size_t size) const {
  char line[160];
  if (selector == pm::kSelectorShutdown) {
    pm::BootConditionRecord r;
    if (!Take(request, size, pm::kTypeBootCondition, &r)) return {};
    const OBootCondition& c = r.condition;
    std::snprintf(line, sizeof line,
                  "shutdown requested by oid %d, next boot condition %u %" PRId32 " %" PRIu32 " %u",
                  sender, c.condition, c.value1, c.value2, c.value3);
    return line;
  }
  if (selector == pm::kSelectorPowerOff) {
    std::snprintf(line, sizeof line, "power off requested by oid %d", sender);
    return line;
  }
  return {};
}

}  // namespace host::sysobj::powermanager
