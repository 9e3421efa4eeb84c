// The robot model, read from the robot design string at DoInit by every object whose sensor-frame
// items or joints depend on it. Models are told apart by the design string's first 8 bytes.
#pragma once

#include <cstdint>
#include <cstring>

#include "runtime/log/osyslog.h"
#include "runtime/types.h"
#include "services/velor/velor_api.h"

inline constexpr int32_t kSensingModelOther = 0;
inline constexpr int32_t kSensingModelQbx110 = 1;
inline constexpr int32_t kSensingModelQbx120 = 2;

inline int32_t SensingModelOf(const char* design) {
  if (std::memcmp(design, "QBX-110", 8) == 0) return kSensingModelQbx110;
  if (std::memcmp(design, "QBX-120", 8) == 0) return kSensingModelQbx120;
  return kSensingModelOther;
}

// Sets *model and returns 0, or logs "RobotDesign::DoStart() : VELOR::GetRobotDesign() FAILED
// <status>" and returns the status, leaving *model as it was.
[[nodiscard]] inline OStatus ReadSensingModel(int32_t* model) {
  char design[32] = {};
  const OStatus status = VELOR::GetRobotDesign(design);
  if (status != oSUCCESS) {
    osyslog(1, "%s : %s %d", "RobotDesign::DoStart()", "VELOR::GetRobotDesign() FAILED", status);
    return status;
  }
  *model = SensingModelOf(design);
  return oSUCCESS;
}
