/*
 * Holds the settings of the simulated power manager and answers requests from them. Answer finds
 * the selector's handler in kRoutes and passes it the sender, the record and the time as one Call;
 * the handler checks the record, reads or changes the state and returns the reply's bytes. Notice
 * takes the two requests that have no reply and only turns them into a line of text. No clock is
 * read here: the caller supplies the microseconds, and the time of day is an offset added to them.
 * An empty result from either means the request was refused.
 */
#include "host/sysobj/powermanager/power_manager_state.h"

#include <cinttypes>
#include <cstdio>
#include <cstring>

#include "runtime/proxies/status_reply.h"
#include "services/pm/pm_records.h"
#include "services/values/otime.h"

namespace host::sysobj::powermanager {

namespace {

// Copies the record's memory as it stands, so T must be a flat record.
template <typename T>
std::vector<uint8_t> Bytes(const T& reply) {
  const auto* p = reinterpret_cast<const uint8_t*>(&reply);
  return std::vector<uint8_t>(p, p + sizeof(T));
}

// Handlers that answer with a bare status all use this form, so success and refusal differ only in
// the second field.
std::vector<uint8_t> Status(OStatus status) { return Bytes(OStatusReply{2, status}); }

// The answer to withdrawing a registration: kNothingThere when there was none.
std::vector<uint8_t> Withdrawn(size_t removed) {
  // removed is the count that erasing by key returns, so withdrawing the same entry twice gives
  // oSUCCESS and then kNothingThere.
  return Status(removed != 0 ? oSUCCESS : kNothingThere);
}

// The record of a request: false when it is too short or carries another type word.
template <typename T>
bool Take(const uint8_t* request, size_t size, int32_t type, T* out) {
  // The size is tested before the copy so that nothing is read past the request. The type word is
  // tested after it, so out may be filled although the result is false; callers return an empty
  // reply then and do not use it.
  if (size < sizeof(T)) return false;
  std::memcpy(out, request, sizeof(T));
  return out->type == type;
}

}  // namespace

// clockAtZero_ is what the clock would have read at nowUs 0, and fractions of a second are
// dropped. Setting the clock to 1000 at 5,500,000 us stores 1000 - 5 = 995; at 9,200,000 us this
// gives 995 + 9 = 1004.
int32_t PowerManagerState::Clock(uint64_t nowUs) const {
  return static_cast<int32_t>(clockAtZero_ + static_cast<int64_t>(nowUs / 1000000));
}

// Built afresh on each call, so a change of switch, volume or time difference shows in the next
// status. The station and battery values are fixed.
OPowerStatus PowerManagerState::PowerStatus() const {
  uint32_t robot = kStationConnectedBit | kExternalPowerBit | kBatteryConnectedBit |
                   kBatteryFullBit | kPowerGoodBit;
  if (motorPower_) robot |= kMotorPowerBit;
  if (plunger_) robot |= kPlungerBit;
  // A full 2000 mAh battery at 25 degrees and 8.4 V, no current while on the station.
  return OPowerStatus(robot, kBatteryFullyCharged | kBatteryInitialized, 2000, 25, 2000, 8400, 0,
                      timeDif_, volume_);
}

// Counts entries, not senders: one object with alarms on two reply selectors counts as 2.
size_t PowerManagerState::Alarms(OID sender) const {
  size_t n = 0;
  for (const auto& [entry, clock] : alarms_) n += entry.first == sender ? 1 : 0;
  return n;
}

// As with alarms, each reply selector the sender registered counts separately.
size_t PowerManagerState::Observers(OID sender) const {
  size_t n = 0;
  for (const EntryKey& entry : observers_) n += entry.first == sender ? 1 : 0;
  return n;
}

// GetTime serves two selectors because its record carries both the clock and the time difference.
// Shutdown and PowerOff have no row, as Notice handles them; given to Answer, they would yield an
// empty reply.
const PowerManagerState::Route PowerManagerState::kRoutes[] = {
    {pm::kSelectorSetTime, &PowerManagerState::SetTime},
    {pm::kSelectorSetTimeDif, &PowerManagerState::SetTimeDif},
    {pm::kSelectorSetVolume, &PowerManagerState::SetVolume},
    {pm::kSelectorSetMotorPower, &PowerManagerState::SetMotorPower},
    {pm::kSelectorSetPlunger, &PowerManagerState::SetPlunger},
    {pm::kSelectorSetBmnMode, &PowerManagerState::SetBmnMode},
    {pm::kSelectorSetBmnSpecialMode, &PowerManagerState::SetBmnSpecialMode},
    {pm::kSelectorGetTime, &PowerManagerState::GetTime},
    {pm::kSelectorGetTimeDif, &PowerManagerState::GetTime},
    {pm::kSelectorGetVolume, &PowerManagerState::GetVolume},
    {pm::kSelectorGetBootCondition, &PowerManagerState::GetBootCondition},
    {pm::kSelectorGetBmnMode, &PowerManagerState::GetBmnMode},
    {pm::kSelectorGetBmnSpecialMode, &PowerManagerState::GetBmnSpecialMode},
    {pm::kSelectorGetPowerStatus, &PowerManagerState::GetPowerStatus},
    {pm::kSelectorWriteDataStream, &PowerManagerState::WriteDataStream},
    {pm::kSelectorReadDataStream, &PowerManagerState::ReadDataStream},
    {pm::kSelectorSetAlarm, &PowerManagerState::SetAlarm},
    {pm::kSelectorCancelAlarm, &PowerManagerState::CancelAlarm},
    {pm::kSelectorObservePowerStatus, &PowerManagerState::ObservePowerStatus},
    {pm::kSelectorUnobservePowerStatus, &PowerManagerState::UnobservePowerStatus},
    {pm::kSelectorSetStationRegister, &PowerManagerState::SetStationRegister},
    {pm::kSelectorGetStationRegister, &PowerManagerState::GetStationRegister},
};

std::vector<uint8_t> PowerManagerState::Answer(int32_t selector, OID sender, const uint8_t* request,
                                               size_t size, uint64_t nowUs) {
  for (const Route& route : kRoutes) {
    if (route.selector == selector) {
      // The Call is a temporary that lives only until the handler returns, and it points into the
      // caller's request, so a handler must copy whatever it wants to keep.
      return (this->*route.answer)(Call{sender, request, size, nowUs});
    }
  }
  return {};
}

PowerManagerState::Reply PowerManagerState::SetTime(const Call& call) {
  pm::TimeRecord r;
  if (!Take(call.request, call.size, pm::kTypeTime, &r)) return {};
  // A time without its difference moves the clock alone.
  bool keepDif = r.time.timeDif == OTime::kUnsetTimeDif;
  // The difference is checked and stored before the clock is touched, so a refused one, such as
  // 13, leaves both as they were.
  if (!keepDif && !TakeTimeDif(r.time.timeDif)) return Status(oINVALID_ARG);
  // Only the offset is stored, so the clock runs on with nowUs. The subtraction is done in 64
  // bits, and the offset is negative when the new time is less than the seconds already elapsed: 3
  // set at 10 s gives -7.
  clockAtZero_ = int64_t{r.time.clock} - static_cast<int64_t>(call.nowUs / 1000000);
  return Status(oSUCCESS);
}

PowerManagerState::Reply PowerManagerState::SetTimeDif(const Call& call) {
  pm::TimeRecord r;
  if (!Take(call.request, call.size, pm::kTypeTime, &r)) return {};
  // The clock in the record is ignored. The unset marker has no special meaning here and goes
  // through the same range check as any other value.
  return Status(TakeTimeDif(r.time.timeDif) ? oSUCCESS : oINVALID_ARG);
}

// Keeps a time difference of -12..12 hours; any other is refused and nothing is kept.
bool PowerManagerState::TakeTimeDif(int8_t timeDif) {
  if (!ValidTimeDif(timeDif)) return false;
  timeDif_ = timeDif;
  return true;
}

PowerManagerState::Reply PowerManagerState::SetVolume(const Call& call) {
  pm::ByteRecord r;
  if (!Take(call.request, call.size, pm::kTypeVolume, &r)) return {};
  // kVolumeLevels is a count, so the highest level accepted is one less. A refused value leaves
  // the old volume in place.
  if (r.value >= pm::kVolumeLevels) return Status(oINVALID_ARG);
  volume_ = r.value;
  return Status(oSUCCESS);
}

PowerManagerState::Reply PowerManagerState::SetMotorPower(const Call& call) {
  // Each switch passes its own type word, so a plunger record sent to the motor selector is
  // refused and changes neither switch.
  return SetSwitch(call, pm::kTypeMotorPower, &motorPower_);
}

PowerManagerState::Reply PowerManagerState::SetPlunger(const Call& call) {
  return SetSwitch(call, pm::kTypePlunger, &plunger_);
}

// Any value but 0 turns the switch on.
PowerManagerState::Reply PowerManagerState::SetSwitch(const Call& call, int32_t type, bool* on) {
  pm::ByteRecord r;
  if (!Take(call.request, call.size, type, &r)) return {};
  *on = r.value != 0;
  return Status(oSUCCESS);
}

PowerManagerState::Reply PowerManagerState::SetBmnMode(const Call& call) {
  pm::HalfRecord r;
  if (!Take(call.request, call.size, pm::kTypeBmnMode, &r)) return {};
  // Any value is kept and handed back by GetBmnMode; the power status does not depend on it.
  bmnMode_ = r.value;
  return Status(oSUCCESS);
}

PowerManagerState::Reply PowerManagerState::SetBmnSpecialMode(const Call& call) {
  pm::ByteRecord r;
  if (!Take(call.request, call.size, pm::kTypeBmnSpecialMode, &r)) return {};
  // Stored without a range check and returned as it is by GetBmnSpecialMode.
  bmnSpecialMode_ = r.value;
  return Status(oSUCCESS);
}

PowerManagerState::Reply PowerManagerState::GetTime(const Call& call) {
  // Like the other getters without a parameter, this does not look at the request, so its size and
  // type word do not matter. The time is that of this call, not of the last SetTime.
  return Bytes(pm::TimeRecord{pm::kTypeTime, pm::ToWire(OTime(Clock(call.nowUs), timeDif_))});
}

PowerManagerState::Reply PowerManagerState::GetVolume(const Call&) {
  return Bytes(pm::ByteRecord{pm::kTypeVolume, volume_, {}});
}

PowerManagerState::Reply PowerManagerState::GetBootCondition(const Call&) {
  // The boot condition is a constant; the condition named in a shutdown request does not change
  // it.
  return Bytes(pm::BootConditionRecord{pm::kTypeBootCondition, OBootCondition(kBootByPowerSwitch)});
}

PowerManagerState::Reply PowerManagerState::GetBmnMode(const Call&) {
  return Bytes(pm::HalfRecord{pm::kTypeBmnMode, bmnMode_, {}});
}

PowerManagerState::Reply PowerManagerState::GetBmnSpecialMode(const Call&) {
  return Bytes(pm::ByteRecord{pm::kTypeBmnSpecialMode, bmnSpecialMode_, {}});
}

PowerManagerState::Reply PowerManagerState::GetPowerStatus(const Call&) {
  return Bytes(pm::PowerStatusRecord{pm::kTypePowerStatus, PowerStatus()});
}

PowerManagerState::Reply PowerManagerState::WriteDataStream(const Call& call) {
  // Writing and reading differ only in the function that gives the size limit for a stream's kind.
  return DataStream(call, pm::WriteStreamLimit);
}

PowerManagerState::Reply PowerManagerState::ReadDataStream(const Call& call) {
  return DataStream(call, pm::ReadStreamLimit);
}

// A stream is taken whole when its reply entry is the sender's and its size within its kind's
// limit; no data is kept.
PowerManagerState::Reply PowerManagerState::DataStream(const Call& call,
                                                       uint32_t (*limitOf)(uint8_t kind)) {
  pm::DataStreamRequest r;
  if (!Take(call.request, call.size, pm::kTypeDataStream, &r)) return {};
  // A size equal to the limit is still accepted. The sender cannot tell from oINVALID_ARG which of
  // the two tests failed.
  if (r.replyOid != call.sender || r.size > limitOf(r.kind)) return Status(oINVALID_ARG);
  return Status(oSUCCESS);
}

PowerManagerState::Reply PowerManagerState::SetAlarm(const Call& call) {
  pm::AlarmRequest r;
  if (!Take(call.request, call.size, pm::kTypeAlarm, &r)) return {};
  // The reply entry must belong to the sender, so no object can register an alarm on behalf of
  // another.
  if (r.replyOid != call.sender) return Status(oINVALID_ARG);
  // An entry holds one alarm: if object 7 sets selector 12 to 100 and then to 200, only the alarm
  // at 200 remains and Alarms(7) is still 1. Only the clock is kept, not the time difference, and
  // a time already past is accepted.
  alarms_[EntryKey{r.replyOid, r.replySelector}] = r.time.clock;
  return Status(oSUCCESS);
}

PowerManagerState::Reply PowerManagerState::CancelAlarm(const Call& call) {
  pm::AlarmRequest r;
  if (!Take(call.request, call.size, pm::kTypeAlarm, &r)) return {};
  if (r.replyOid != call.sender) return Status(oINVALID_ARG);
  // The entry alone identifies the alarm; the time in a cancel request is not compared.
  return Withdrawn(alarms_.erase(EntryKey{r.replyOid, r.replySelector}));
}

PowerManagerState::Reply PowerManagerState::ObservePowerStatus(const Call& call) {
  pm::ObserveRequest r;
  if (!Take(call.request, call.size, pm::kTypeObserve, &r)) return {};
  if (r.replyOid != call.sender) return Status(oINVALID_ARG);
  // Registering the same entry again adds nothing and still succeeds, so a single unobserve ends
  // it however often it was registered.
  observers_.insert(EntryKey{r.replyOid, r.replySelector});
  return Status(oSUCCESS);
}

PowerManagerState::Reply PowerManagerState::UnobservePowerStatus(const Call& call) {
  pm::ObserveRequest r;
  if (!Take(call.request, call.size, pm::kTypeObserve, &r)) return {};
  if (r.replyOid != call.sender) return Status(oINVALID_ARG);
  // Removes just this reply selector; the sender's other registrations stay.
  return Withdrawn(observers_.erase(EntryKey{r.replyOid, r.replySelector}));
}

PowerManagerState::Reply PowerManagerState::SetStationRegister(const Call& call) {
  pm::StationRegisterRecord r;
  if (!Take(call.request, call.size, pm::kTypeStationRegister, &r)) return {};
  // reg is used as an index, so it must be checked before the write; the last register is
  // kStationRegisters - 1.
  if (r.reg >= pm::kStationRegisters) return Status(oINVALID_ARG);
  stationRegisters_[r.reg] = r.value;
  return Status(oSUCCESS);
}

PowerManagerState::Reply PowerManagerState::GetStationRegister(const Call& call) {
  pm::StationRegisterRecord r;
  if (!Take(call.request, call.size, pm::kTypeStationRegister, &r)) return {};
  // A bad register is reported in the record's own status field, so the reply has the same size
  // either way. The register number is not copied into it, so the client must remember which one
  // it asked for.
  pm::StationRegisterRecord reply;
  if (r.reg >= pm::kStationRegisters)
    reply.status = oINVALID_ARG;
  else
    reply.value = stationRegisters_[r.reg];
  return Bytes(reply);
}

// Changes no state and only describes the request. The result is empty for any other selector, and
// for a shutdown record that is too short or has the wrong type.
std::string PowerManagerState::Notice(int32_t selector, OID sender, const uint8_t* request,
                                      size_t size) const {
  // snprintf cuts a line that would not fit and always ends it, so at most 159 characters are
  // returned.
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
    // The request's bytes are not read here, so a power off of any size is accepted.
    std::snprintf(line, sizeof line, "power off requested by oid %d", sender);
    return line;
  }
  return {};
}

}  // namespace host::sysobj::powermanager
