// The host power manager's state and answers, apart from messaging: a robot resting on its
// station with a full battery.
//
// - Clock: seconds since 2000-01-01 00:00:00 running on the kernel's virtual time, starting at
//   kStartClock; SetTime moves it, and the time difference (-12..12 hours, 0 at boot) travels with
//   every reading.
// - Volume 0-3, motor power, plunger, the two battery-management modes and the station registers
//   0-14 are kept as set; data streams are taken with status 0.
// - Alarm and power-status observer registrations are kept per entry; an entry must belong to the
//   object that sends the request (its true sender), otherwise the request is answered 4 and
//   nothing is kept.
// - Shutdown and PowerOff arrive without a reply; Notice gives the line that reports them.
#pragma once

#include <cstdint>
#include <map>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include "runtime/types.h"
#include "services/values/oboot_condition.h"
#include "services/values/opower_status.h"

namespace host::sysobj::powermanager {

inline constexpr int32_t kStartClock = 820540800;  // 2026-01-01 00:00:00
inline constexpr int8_t kStartTimeDif = 0;
inline constexpr uint8_t kStartVolume = 2;
inline constexpr uint16_t kBootByPowerSwitch = 1;  // the condition of this boot
inline constexpr OStatus kNothingThere = 1;        // withdrawing what was never registered

// Robot-status bits this power manager reports.
inline constexpr uint32_t kMotorPowerBit = 1u << 1;
inline constexpr uint32_t kStationConnectedBit = 1u << 4;
inline constexpr uint32_t kExternalPowerBit = 1u << 5;
inline constexpr uint32_t kBatteryConnectedBit = 1u << 6;
inline constexpr uint32_t kBatteryFullBit = 1u << 8;
inline constexpr uint32_t kPowerGoodBit = 1u << 15;
inline constexpr uint32_t kPlungerBit = 1u << 26;
// Battery-status flags: fully charged, initialized.
inline constexpr uint16_t kBatteryFullyCharged = 1u << 5;
inline constexpr uint16_t kBatteryInitialized = 1u << 7;

class PowerManagerState {
 public:
  // The reply to a request on a Call selector from `sender` at virtual time nowUs; empty for a
  // record too short for its selector or of another type, and for a selector without reply.
  std::vector<uint8_t> Answer(int32_t selector, OID sender, const uint8_t* request, size_t size,
                              uint64_t nowUs);
  // The report of a Shutdown or PowerOff; empty for a refused record or another selector.
  std::string Notice(int32_t selector, OID sender, const uint8_t* request, size_t size) const;

  OPowerStatus PowerStatus() const;
  int32_t Clock(uint64_t nowUs) const;
  size_t Alarms(OID sender) const;
  size_t Observers(OID sender) const;

 private:
  using EntryKey = std::pair<OID, int32_t>;
  using Reply = std::vector<uint8_t>;
  // One request on a Call selector: its true sender, its bytes and the virtual time it came at.
  struct Call {
    OID sender;
    const uint8_t* request;
    size_t size;
    uint64_t nowUs;
  };
  // A selector's handler: the reply, or none for a record too short or of another type.
  using Handler = Reply (PowerManagerState::*)(const Call& call);
  struct Route {
    int32_t selector;
    Handler answer;
  };
  static const Route kRoutes[];  // every Call selector served, with its handler

  Reply SetTime(const Call& call);
  Reply SetTimeDif(const Call& call);
  bool TakeTimeDif(int8_t timeDif);
  Reply SetVolume(const Call& call);
  Reply SetMotorPower(const Call& call);
  Reply SetPlunger(const Call& call);
  Reply SetSwitch(const Call& call, int32_t type, bool* on);
  Reply SetBmnMode(const Call& call);
  Reply SetBmnSpecialMode(const Call& call);
  Reply GetTime(const Call& call);
  Reply GetVolume(const Call& call);
  Reply GetBootCondition(const Call& call);
  Reply GetBmnMode(const Call& call);
  Reply GetBmnSpecialMode(const Call& call);
  Reply GetPowerStatus(const Call& call);
  Reply WriteDataStream(const Call& call);
  Reply ReadDataStream(const Call& call);
  Reply DataStream(const Call& call, uint32_t (*limitOf)(uint8_t kind));
  Reply SetAlarm(const Call& call);
  Reply CancelAlarm(const Call& call);
  Reply ObservePowerStatus(const Call& call);
  Reply UnobservePowerStatus(const Call& call);
  Reply SetStationRegister(const Call& call);
  Reply GetStationRegister(const Call& call);

  int64_t clockAtZero_ = kStartClock;  // the clock at virtual time 0
  int8_t timeDif_ = kStartTimeDif;
  uint8_t volume_ = kStartVolume;
  bool motorPower_ = true;
  bool plunger_ = false;
  uint16_t bmnMode_ = 0;
  uint8_t bmnSpecialMode_ = 0;
  uint32_t stationRegisters_[15] = {};
  std::map<EntryKey, int32_t> alarms_;  // entry -> alarm clock
  std::set<EntryKey> observers_;
};

}  // namespace host::sysobj::powermanager
