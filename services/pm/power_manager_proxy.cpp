/*
 * Packs each power manager request into a fixed record, sends it to the entry cached for that
 * request and reduces the outcome to one status. Requests answered by a bare status word go
 * through StatusCall, the plain getters through Get, which copies a value out of a preset reply,
 * and shutdown and power-off through SendEntry. GetStationRegister builds its own call, since its
 * reply carries both a status and a value. They share the entries_ array, which one successful
 * lookup fills for all of them, so Lookup has to succeed before an entry is used.
 */
#include "services/pm/power_manager_proxy.h"

#include "runtime/kernel/kernel_calls.h"
#include "runtime/proxies/status_reply.h"

namespace {

// The proxy's entries, one per request, in the order of pm::kEntrySelectors.
enum EntryIndex : int {
  // These values index both entries_ and pm::kEntrySelectors, so a new request must take the same
  // position in both lists. The position is not the selector: kSetBmnSpecialMode is 6 and maps to
  // selector 30, kGetTime is 7 and maps to 10. The table's last slot, 24, has no name here.
  kSetTime,
  kSetTimeDif,
  kSetVolume,
  kSetMotorPower,
  kSetPlunger,
  kSetBmnMode,
  kSetBmnSpecialMode,
  kGetTime,
  kGetTimeDif,
  kGetVolume,
  kGetBootCondition,
  kGetBmnMode,
  kGetBmnSpecialMode,
  kGetPowerStatus,
  kWriteDataStream,
  kReadDataStream,
  kSetAlarm,
  kCancelAlarm,
  kSetStationRegister,
  kGetStationRegister,
  kObservePowerStatus,
  kUnobservePowerStatus,
  kShutdown,
  kPowerOff,
};

}  // namespace

OStatus OPowerManagerProxy::UpdateServiceEntry() {
  OServiceEntry found;
  if (Find("OPowerManager", &found) != oSUCCESS) {
    // Clearing the whole array makes the next request search again instead of calling an object
    // that Find no longer reports.
    for (OServiceEntry& e : entries_) e = {-1, -1};
    return oPM_NOT_FOUND;
  }
  // The entries share one oid and differ only by selector: with oid 40, entry 7 (kGetTime) becomes
  // {40, 10}.
  for (int i = 0; i < pm::kEntryCount; ++i) entries_[i] = {found.oid, pm::kEntrySelectors[i]};
  return oSUCCESS;
}

// Only an oid of -1 triggers a Find. A failed Call or Send leaves the entries as they are, so
// UpdateServiceEntry has to be called to replace entries that are already filled.
OStatus OPowerManagerProxy::Lookup(int index) {
  return entries_[index].oid == -1 ? UpdateServiceEntry() : oSUCCESS;
}

// Expects the entry to be filled already. Any Call error is folded into oFAIL, so callers can't
// tell transport errors apart.
OStatus OPowerManagerProxy::CallEntry(int index, const void* request, size_t size, void* reply,
                                      size_t replySize) {
  if (Call(entries_[index], request, size, reply, replySize) != oSUCCESS) return oFAIL;
  return oSUCCESS;
}

// If the call succeeds but the reply is left untouched, the preset status 1 comes back, which
// keeps an unanswered request from looking like success.
OStatus OPowerManagerProxy::StatusCall(int index, const void* request, size_t size) {
  OStatusReply reply;
  if (OStatus st = CallEntry(index, request, size, &reply, sizeof reply); st != oSUCCESS) return st;
  return reply.status;
}

// For requests with nothing to check between the two steps. Those that check an argument after the
// lookup call Lookup and StatusCall themselves.
OStatus OPowerManagerProxy::LookupAndStatusCall(int index, const void* request, size_t size) {
  if (OStatus st = Lookup(index); st != oSUCCESS) return st;
  return StatusCall(index, request, size);
}

OStatus OPowerManagerProxy::SendEntry(int index, const void* request, size_t size) {
  if (OStatus st = Lookup(index); st != oSUCCESS) return st;
  // A failed lookup keeps its own code, while any Send error becomes oFAIL. Success says nothing
  // about whether the request was carried out.
  return Send(entries_[index], request, size) == oSUCCESS ? oSUCCESS : oFAIL;
}

OStatus OPowerManagerProxy::SetTime(const OTime& time) {
  pm::TimeRecord request{pm::kTypeTime, pm::ToWire(time)};
  return LookupAndStatusCall(kSetTime, &request, sizeof request);
}

OStatus OPowerManagerProxy::SetTimeDif(int8_t timeDif) {
  // The lookup comes first and decides which error wins: with the power manager missing, a
  // difference of 13 gives oPM_NOT_FOUND, not oFAIL.
  if (OStatus st = Lookup(kSetTimeDif); st != oSUCCESS) return st;
  if (!ValidTimeDif(timeDif)) return oFAIL;
  // The record is the one SetTime uses, so its clock field is filled with 0.
  pm::TimeRecord request{pm::kTypeTime, pm::ToWire(OTime(0, timeDif))};
  return StatusCall(kSetTimeDif, &request, sizeof request);
}

OStatus OPowerManagerProxy::SetVolume(uint8_t volume) {
  if (OStatus st = Lookup(kSetVolume); st != oSUCCESS) return st;
  // kVolumeLevels is a count: 3 is the last volume accepted.
  if (volume >= pm::kVolumeLevels) return oINVALID_ARG;
  pm::ByteRecord request{pm::kTypeVolume, volume, {}};
  return StatusCall(kSetVolume, &request, sizeof request);
}

OStatus OPowerManagerProxy::SetMotorPower(bool on) {
  pm::ByteRecord request{pm::kTypeMotorPower, static_cast<uint8_t>(on), {}};
  return LookupAndStatusCall(kSetMotorPower, &request, sizeof request);
}

OStatus OPowerManagerProxy::SetPlunger(bool on) {
  pm::ByteRecord request{pm::kTypePlunger, static_cast<uint8_t>(on), {}};
  return LookupAndStatusCall(kSetPlunger, &request, sizeof request);
}

OStatus OPowerManagerProxy::SetBmnMode(uint16_t mode) {
  pm::HalfRecord request{pm::kTypeBmnMode, mode, {}};
  return LookupAndStatusCall(kSetBmnMode, &request, sizeof request);
}

OStatus OPowerManagerProxy::SetBmnSpecialMode(uint8_t mode) {
  pm::ByteRecord request{pm::kTypeBmnSpecialMode, mode, {}};
  return LookupAndStatusCall(kSetBmnSpecialMode, &request, sizeof request);
}

OStatus OPowerManagerProxy::GetTime(OTime* time) {
  return Get(kGetTime, pm::TimeRecord{},
             [&](const pm::TimeRecord& r) { *time = pm::FromWire(r.time); });
}

OStatus OPowerManagerProxy::GetTimeDif(int8_t* timeDif) {
  return Get(kGetTimeDif, pm::TimeRecord{},
             [&](const pm::TimeRecord& r) { *timeDif = r.time.timeDif; });
}

OStatus OPowerManagerProxy::GetVolume(uint8_t* volume) {
  // ByteRecord serves several requests and defaults its type to 0, so the type is named here;
  // records with a single use, such as HalfRecord, bring their own.
  return Get(kGetVolume, pm::ByteRecord{pm::kTypeVolume, 0, {}},
             [&](const pm::ByteRecord& r) { *volume = r.value; });
}

OStatus OPowerManagerProxy::GetBootCondition(OBootCondition* condition) {
  return Get(kGetBootCondition, pm::BootConditionRecord{},
             [&](const pm::BootConditionRecord& r) { *condition = r.condition; });
}

OStatus OPowerManagerProxy::GetBmnMode(uint16_t* mode) {
  return Get(kGetBmnMode, pm::HalfRecord{}, [&](const pm::HalfRecord& r) { *mode = r.value; });
}

OStatus OPowerManagerProxy::GetBmnSpecialMode(uint8_t* mode) {
  return Get(kGetBmnSpecialMode, pm::ByteRecord{pm::kTypeBmnSpecialMode, 0, {}},
             [&](const pm::ByteRecord& r) { *mode = r.value; });
}

OStatus OPowerManagerProxy::GetPowerStatus(OPowerStatus* status) {
  return Get(kGetPowerStatus, pm::PowerStatusRecord{},
             [&](const pm::PowerStatusRecord& r) { *status = r.status; });
}

OStatus OPowerManagerProxy::DataStream(int index, uint32_t limit, uint8_t kind, uint32_t a,
                                       uint32_t b, uint32_t size, const OServiceEntry& reply) {
  // Checked before the lookup, unlike the other argument checks: a write of kind 2 with size 33
  // exceeds its limit of 32 and gives oINVALID_ARG even when the power manager is missing.
  if (size > limit) return oINVALID_ARG;
  pm::DataStreamRequest request;
  request.kind = kind;
  request.a = a;
  request.b = b;
  request.size = size;
  request.replyOid = reply.oid;
  request.replySelector = reply.selector;
  return LookupAndStatusCall(index, &request, sizeof request);
}

OStatus OPowerManagerProxy::WriteDataStream(uint8_t kind, uint32_t a, uint32_t b, uint32_t size,
                                            const OServiceEntry& reply) {
  return DataStream(kWriteDataStream, pm::WriteStreamLimit(kind), kind, a, b, size, reply);
}

OStatus OPowerManagerProxy::ReadDataStream(uint8_t kind, uint32_t a, uint32_t b, uint32_t size,
                                           const OServiceEntry& reply) {
  return DataStream(kReadDataStream, pm::ReadStreamLimit(kind), kind, a, b, size, reply);
}

OStatus OPowerManagerProxy::SetAlarm(const OTime& time, const OServiceEntry& reply) {
  pm::AlarmRequest request{pm::kTypeAlarm, pm::ToWire(time), reply.oid, reply.selector};
  return LookupAndStatusCall(kSetAlarm, &request, sizeof request);
}

OStatus OPowerManagerProxy::CancelAlarm(const OServiceEntry& reply) {
  // The time stays at its default, so the reply entry is the only part that tells one cancel
  // request from another.
  pm::AlarmRequest request{pm::kTypeAlarm, pm::ToWire(OTime()), reply.oid, reply.selector};
  return LookupAndStatusCall(kCancelAlarm, &request, sizeof request);
}

OStatus OPowerManagerProxy::SetStationRegister(uint8_t reg, uint32_t value) {
  if (OStatus st = Lookup(kSetStationRegister); st != oSUCCESS) return st;
  if (reg >= pm::kStationRegisters) return oINVALID_ARG;
  pm::StationRegisterRecord request;
  request.reg = reg;
  request.value = value;
  return StatusCall(kSetStationRegister, &request, sizeof request);
}

OStatus OPowerManagerProxy::GetStationRegister(uint8_t reg, uint32_t* value) {
  if (OStatus st = Lookup(kGetStationRegister); st != oSUCCESS) return st;
  if (reg >= pm::kStationRegisters) return oINVALID_ARG;
  pm::StationRegisterRecord request;
  request.reg = reg;
  // The reply's status word is preset as in every status reply; its register byte is reserved.
  pm::StationRegisterRecord reply;
  reply.status = 1;
  // On failure *value keeps what the caller had. Once the call succeeds it is overwritten whatever
  // the status says, so check the status before using it; an untouched reply gives value 0 and
  // status 1.
  if (OStatus st = CallEntry(kGetStationRegister, &request, sizeof request, &reply, sizeof reply);
      st != oSUCCESS)
    return st;
  *value = reply.value;
  return reply.status;
}

OStatus OPowerManagerProxy::ObservePowerStatus(const OPowerStatus& status,
                                               const OServiceEntry& reply) {
  // The reply entry comes before the payload here but after it in AlarmRequest. The initializer is
  // positional, so its order must follow the struct.
  pm::ObserveRequest request{pm::kTypeObserve, reply.oid, reply.selector, status};
  return LookupAndStatusCall(kObservePowerStatus, &request, sizeof request);
}

OStatus OPowerManagerProxy::UnobservePowerStatus(const OServiceEntry& reply) {
  pm::ObserveRequest request{pm::kTypeObserve, reply.oid, reply.selector, OPowerStatus()};
  return LookupAndStatusCall(kUnobservePowerStatus, &request, sizeof request);
}

OStatus OPowerManagerProxy::Shutdown(const OBootCondition& condition) {
  pm::BootConditionRecord request{pm::kTypeBootCondition, condition};
  return SendEntry(kShutdown, &request, sizeof request);
}

// Carries no record at all: the selector alone tells the power manager what to do.
OStatus OPowerManagerProxy::PowerOff() { return SendEntry(kPowerOff, nullptr, 0); }

namespace VELOR {

// Callers share this one object and its cached entries, so a lookup made through one caller serves
// the others. The pointer is not theirs to delete.
OPowerManagerProxy* PMInstance() {
  static OPowerManagerProxy instance;
  return &instance;
}

}  // namespace VELOR
