/*
 * Turns plain function calls into requests to the virtual robot, the designed robot and the system
 * logger. Robot requests go through Control, which hands a small record to the shared proxy and
 * receives any answer in a caller's buffer; the gain functions add a common record on top. Output
 * parameters are generally given a recognisable failure value when a request does not succeed. The
 * logger functions first need the logger's OID, which each keeps between calls.
 */
#include "services/velor/velor_api.h"

#include <cstring>
#include <initializer_list>

#include "runtime/kernel/kernel_calls.h"
#include "runtime/log/osyslog.h"
#include "runtime/proxies/status_reply.h"
#include "services/dr/designed_robot_proxy.h"
#include "services/velor/logger_records.h"
#include "services/velor/report_failure.h"
#include "services/vr/virtual_robot_proxy.h"

namespace VELOR {

namespace {

OStatus Control(int32_t command, const void* data, size_t size, void* out = nullptr,
                size_t outSize = 0) {
  return VRInstance()->Control(command, data, size, out, outSize);
}

[[nodiscard]] OStatus ControlID(int32_t command, int32_t id) {
  return Control(command, &id, sizeof id);
}

// The array reference makes the compiler insist on exactly six values, which go into the record in
// the order given.
[[nodiscard]] OStatus ControlGain(int32_t command, int32_t id, const uint16_t (&v)[6]) {
  OJointGainRecord record{id, {v[0], v[1], v[2], v[3], v[4], v[5]}};
  return Control(command, &record, sizeof record);
}

[[nodiscard]] OStatus QueryGain(int32_t command, int32_t id, uint16_t* const (&out)[6]) {
  OJointGainRecord request{id, {}};
  OJointGainRecord answer{id, {}};
  OStatus st = Control(command, &request, sizeof request, &answer, sizeof answer);
  // Control copies the reply data out even when the robot answers with a failure status, so the
  // answer is cleared again here; on any failure the caller reads six zeros.
  if (st != oSUCCESS) answer = OJointGainRecord{id, {}};
  for (int i = 0; i < 6; ++i) *out[i] = answer.value[i];
  return st;
}

// The logger's OID, looked up while unknown. Each caller keeps its own.
bool FindLogger(OID& logger) {
  // An OID of -1 means not found yet. A failed lookup leaves it at -1, so the next call tries
  // again, while a found OID is kept and not looked up again.
  if (logger != -1) return true;
  OServiceEntry found;
  if (Find("OSystemLogger", &found) != 0) return false;
  logger = found.oid;
  return true;
}

}  // namespace

OStatus OpenPrimitiveByLocator(const char* locator, int32_t* primitiveID) {
  return VRInstance()->Open(locator, primitiveID);
}

OStatus NewSyncKey(uint32_t* key) {
  uint32_t answer = 0xFFFFFFFFu;
  // The answer is used only on success, because a failing reply may already have overwritten the
  // preset; otherwise the key reads as all ones.
  OStatus st = Control(velor::kNewSyncKey, nullptr, 0, &answer, sizeof answer);
  *key = st == oSUCCESS ? answer : 0xFFFFFFFFu;
  return st;
}

OStatus CancelSyncKey(uint32_t key) { return Control(velor::kCancelSyncKey, &key, sizeof key); }

// Works on the numbers alone, without a request to the robot. The high 16 bits are carried into
// both halves and the low 16 bits are the block to split. For key 0x000100F0 the block 0x00F0
// matches width 4 at shift 4, giving upper 0x000100C0 and lower 0x00010030.
OStatus DivideSyncKey(uint32_t key, uint32_t* upper, uint32_t* lower) {
  uint32_t base = key & 0xFFFF0000u;
  uint32_t block = key & 0xFFFFu;
  // An aligned block of 2, 4, 8 or 16 set bits splits into its upper and lower halves.
  for (uint32_t width : {16u, 8u, 4u, 2u}) {
    uint32_t ones = (1u << width) - 1;
    // Stepping by the width tries only aligned positions: 0x0018 has two adjacent bits but matches
    // nothing, since pairs start at even shifts.
    for (uint32_t shift = 0; shift < 16; shift += width) {
      if (block == (ones << shift)) {
        uint32_t half = width / 2;
        *upper = base + (((1u << half) - 1) << (shift + half));
        *lower = base + (((1u << half) - 1) << shift);
        return oSUCCESS;
      }
    }
  }
  *upper = 0xFFFFFFFFu;
  *lower = 0xFFFFFFFFu;
  // An empty block, a single bit or any other pattern cannot be halved, and both outputs are all
  // ones.
  return oFAIL;
}

OStatus EnableJointGain(int32_t id) { return ControlID(velor::kEnableJointGain, id); }
OStatus DisableJointGain(int32_t id) { return ControlID(velor::kDisableJointGain, id); }
OStatus SetDefaultJointGain(int32_t id) { return ControlID(velor::kSetDefaultJointGain, id); }

OStatus SetJointGain(int32_t id, uint16_t v0, uint16_t v1, uint16_t v2, uint16_t v3, uint16_t v4,
                     uint16_t v5) {
  return ControlGain(velor::kSetJointGain, id, {v0, v1, v2, v3, v4, v5});
}

OStatus RegisterDefaultJointGain(int32_t id, uint16_t v0, uint16_t v1, uint16_t v2, uint16_t v3,
                                 uint16_t v4, uint16_t v5) {
  return ControlGain(velor::kRegisterDefaultJointGain, id, {v0, v1, v2, v3, v4, v5});
}

OStatus GetJointGain(int32_t id, uint16_t* v0, uint16_t* v1, uint16_t* v2, uint16_t* v3,
                     uint16_t* v4, uint16_t* v5) {
  return QueryGain(velor::kGetJointGain, id, {v0, v1, v2, v3, v4, v5});
}

OStatus GetDefaultJointGain(int32_t id, uint16_t* v0, uint16_t* v1, uint16_t* v2, uint16_t* v3,
                            uint16_t* v4, uint16_t* v5) {
  return QueryGain(velor::kGetDefaultJointGain, id, {v0, v1, v2, v3, v4, v5});
}

OStatus GetJointValue(int32_t id, OJointValue* value) {
  return Control(velor::kGetJointValue, &id, sizeof id, value, sizeof *value);
}

OStatus GetSensorValue(int32_t id, OSensorValue* value) {
  return Control(velor::kGetSensorValue, &id, sizeof id, value, sizeof *value);
}

OStatus SetCdtVectorData(MemoryRegionID id) { return ControlID(velor::kSetCdtVector, id); }

OStatus GetDevID(const char* name, int32_t value, int32_t* devID) {
  ODevIDRequest request{{}, value, -1};
  // The buffer starts zeroed and at most 15 characters are copied, so the name stays terminated; a
  // longer name is cut and a null one is sent as zeros.
  if (name != nullptr) std::strncpy(request.name, name, sizeof request.name - 1);
  ODevIDRequest answer{{}, 0, -1};
  OStatus st = Control(velor::kGetDevID, &request, sizeof request, &answer, sizeof answer);
  *devID = answer.devID;
  return st;
}

OStatus SaveErrorFactor(uint8_t factor) {
  return Control(velor::kSaveErrorFactor, &factor, sizeof factor);
}

OStatus GetRobotDesign(char* design) { return DRInstance()->GetRobotDesign(design); }

OStatus FindDesignData(const char* name, MemoryRegionID* id, void** data, int32_t* size) {
  if (OStatus st = DRInstance()->FindDesignData(name, id, size); st != oSUCCESS) {
    *data = nullptr;
    return st;
  }
  constexpr uint32_t kReadAccess = 1;
  // The designed robot only names the region; it must be attached here before the caller has an
  // address to read from.
  if (OStatus code = AttachMemoryRegion(*id, kReadAccess, data); code != 0) {
    ReportFailure("VELOR::FindDesignData()", "AttachMemoryRegion() error", code);
    *data = nullptr;
    return oVECTOR_REGION_FAILED;
  }
  return oSUCCESS;
}

OStatus DeleteDesignData(MemoryRegionID id) {
  // A failed detach is only logged: the designed robot is still asked to delete the data, and its
  // status is the one returned.
  if (OStatus code = DetachMemoryRegion(id); code != 0)
    ReportFailure("VELOR::DeleteDesignData()", "DetachMemoryRegion() error", code);
  return DRInstance()->DeleteDesignData(id);
}

OStatus IsMWInfoRequired(int32_t value, bool* required) {
  // The status itself carries the answer, so a failed request also reads as not required.
  OStatus st = DRInstance()->IsMWInfoRequired(value);
  *required = st == oSUCCESS;
  return st;
}

OStatus Fatal(int32_t code) {
  static OID logger = -1;
  if (!FindLogger(logger)) {
    osyslog(1, "VELOR::Fatal() : OSystemLogger NOT EXIST");
    return oSYSTEM_OBJECT_NOT_FOUND;
  }
  // Saving to EEPROM has to be disabled before the fatal report goes out; if the robot refuses,
  // the logger is not called and that status is returned.
  if (OStatus st = Control(velor::kDisableSaveEeprom, nullptr, 0); st != oSUCCESS) {
    osyslog(1, "VELOR::Fatal() : DISABLE_SAVE_EEPROM %d", static_cast<int>(st));
    return st;
  }
  osyslog(1, "VELOR::Fatal(%d)", static_cast<int>(code));
  logger::FatalRequest request{16, code};
  OStatusReply reply;
  if (OStatus err =
          Call({logger, logger::kSelectorFatal}, &request, sizeof request, &reply, sizeof reply);
      err != 0) {
    ReportFailure("VELOR::Fatal()", "Call() error", err);
    return oFAIL;
  }
  return reply.status;
}

OStatus GetFlashCardStatus(int32_t* status) {
  static OID logger = -1;
  if (!FindLogger(logger)) {
    *status = -1;
    return oSYSTEM_OBJECT_NOT_FOUND;
  }
  // The status is preset to -1, so a reply the logger leaves untouched reads the same as a failure
  // value.
  logger::FlashCardStatusReply reply{17, -1};
  if (OStatus err =
          Call({logger, logger::kSelectorFlashCardStatus}, nullptr, 0, &reply, sizeof reply);
      err != 0) {
    ReportFailure("VELOR::GetFlashCardStatus()", "Call() error", err);
    *status = -1;
    return oFAIL;
  }
  *status = reply.status;
  return oSUCCESS;
}

}  // namespace VELOR
