// OPowerManagerProxy: client of the power manager ("OPowerManager"), the system object for power
// and clock: real-time clock and time difference, speaker volume, motor power, plunger, battery
// and charger status, alarms, boot condition, shutdown and power-off, the station's registers and
// data streams.
//
// The power manager may publish each request under an entry of its own, so the proxy keeps one
// entry per request; one lookup fills them all. A request whose entry is unknown looks the power
// manager up first (6 when it is missing, nothing sent). A failed Call or Send gives 2. Nothing is
// logged. Unless noted, the result is the status word of the reply {2, status}, preset {2, 1}.
#pragma once

#include <cstdint>

#include "runtime/proxies/system_object_proxy.h"
#include "runtime/status.h"
#include "services/pm/pm_records.h"
#include "services/values/oboot_condition.h"
#include "services/values/opower_status.h"
#include "services/values/otime.h"

class OPowerManagerProxy : public OSystemObjectProxy {
 public:
  OPowerManagerProxy() = default;
  ~OPowerManagerProxy() override = default;

  // Find "OPowerManager": every entry {oid, its selector} and 0, or every entry {-1, -1} and 6.
  [[nodiscard]] OStatus UpdateServiceEntry() override;

  [[nodiscard]] OStatus SetTime(const OTime& time);
  [[nodiscard]] OStatus SetTimeDif(
      int8_t timeDif);  // 2 for a difference outside -12..12 (after the lookup)
  [[nodiscard]] OStatus SetVolume(
      uint8_t volume);  // 4 for a volume of 4 or more (after the lookup)
  [[nodiscard]] OStatus SetMotorPower(bool on);
  [[nodiscard]] OStatus SetPlunger(bool on);
  [[nodiscard]] OStatus SetBmnMode(uint16_t mode);
  [[nodiscard]] OStatus SetBmnSpecialMode(uint8_t mode);

  // The getters' replies carry no status word: 0 once the Call succeeded, the output then holds
  // what the reply carried (its preset when the power manager left it alone).
  [[nodiscard]] OStatus GetTime(OTime* time);
  [[nodiscard]] OStatus GetTimeDif(int8_t* timeDif);
  [[nodiscard]] OStatus GetVolume(uint8_t* volume);
  [[nodiscard]] OStatus GetBootCondition(OBootCondition* condition);
  [[nodiscard]] OStatus GetBmnMode(uint16_t* mode);
  [[nodiscard]] OStatus GetBmnSpecialMode(uint8_t* mode);
  [[nodiscard]] OStatus GetPowerStatus(OPowerStatus* status);

  // 4, before any lookup, for a size above the kind's limit (pm::WriteStreamLimit and
  // pm::ReadStreamLimit).
  [[nodiscard]] OStatus WriteDataStream(uint8_t kind, uint32_t a, uint32_t b, uint32_t size,
                                        const OServiceEntry& reply);
  [[nodiscard]] OStatus ReadDataStream(uint8_t kind, uint32_t a, uint32_t b, uint32_t size,
                                       const OServiceEntry& reply);

  [[nodiscard]] OStatus SetAlarm(const OTime& time, const OServiceEntry& reply);
  [[nodiscard]] OStatus CancelAlarm(const OServiceEntry& reply);

  // 4 for a register of 15 or more (after the lookup). GetStationRegister sets the value only
  // when the Call succeeded, and returns the reply's status word.
  [[nodiscard]] OStatus SetStationRegister(uint8_t reg, uint32_t value);
  [[nodiscard]] OStatus GetStationRegister(uint8_t reg, uint32_t* value);

  [[nodiscard]] OStatus ObservePowerStatus(const OPowerStatus& status, const OServiceEntry& reply);
  [[nodiscard]] OStatus UnobservePowerStatus(const OServiceEntry& reply);

  // Sent without waiting: 0, or 2 when the Send fails.
  [[nodiscard]] OStatus Shutdown(const OBootCondition& condition);
  [[nodiscard]] OStatus PowerOff();

  // The entry of request number `index` (the order of pm::kEntrySelectors).
  const OServiceEntry& Entry(int index) const { return entries_[index]; }

 private:
  [[nodiscard]] OStatus Lookup(int index);
  [[nodiscard]] OStatus CallEntry(int index, const void* request, size_t size, void* reply,
                                  size_t replySize);
  // A getter: looks up, calls with no request and the preset reply record, and on success hands
  // the reply to take, which stores the value asked for.
  template <typename Record, typename Take>
  [[nodiscard]] OStatus Get(int index, Record reply, Take take) {
    if (OStatus st = Lookup(index); st != oSUCCESS) return st;
    if (OStatus st = CallEntry(index, nullptr, 0, &reply, sizeof reply); st != oSUCCESS) return st;
    take(reply);
    return oSUCCESS;
  }
  [[nodiscard]] OStatus StatusCall(int index, const void* request, size_t size);
  [[nodiscard]] OStatus LookupAndStatusCall(int index, const void* request, size_t size);
  [[nodiscard]] OStatus DataStream(int index, uint32_t limit, uint8_t kind, uint32_t a, uint32_t b,
                                   uint32_t size, const OServiceEntry& reply);
  [[nodiscard]] OStatus SendEntry(int index, const void* request, size_t size);

  OServiceEntry entries_[pm::kEntryCount];
};

namespace VELOR {
// The process-wide power manager proxy, made on first use.
OPowerManagerProxy* PMInstance();
}  // namespace VELOR
