// DoInit's reading of the robot model, shared by the sensing objects (Gravix and Rangix).
#pragma once

#include <cstdint>

#include "objects/gravix/sensing_model.h"
#include "runtime/types.h"
#include "runtime/log/osyslog.h"
#include "services/velor/velor_api.h"

// Sets *model and returns 0, or logs "RobotDesign::DoStart() : VELOR::GetRobotDesign() FAILED
// <status>" and returns the status, leaving *model as it was.
inline OStatus ReadSensingModel(int32_t* model) {
  char design[32] = {};
  const OStatus status = VELOR::GetRobotDesign(design);
  if (status != oSUCCESS) {
    osyslog(1, "%s : %s %d", "RobotDesign::DoStart()", "VELOR::GetRobotDesign() FAILED", status);
    return status;
  }
  *model = SensingModelOf(design);
  return oSUCCESS;
}
