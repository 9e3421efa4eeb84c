// Where POSTRA's 18 joints live: the locator each command slot is bound to, and the sensor-frame
// item that carries the joint's measured angle on each robot model.
#pragma once

#include <cstdint>

#include "objects/postra/key_frame.h"
#include "services/vectors/robot_design.h"

namespace postra {

// Robot models as read from the robot design string.
inline constexpr int32_t kModelUnknown = kSensingModelOther;
inline constexpr int32_t kModelQbx110 = kSensingModelQbx110;
inline constexpr int32_t kModelQbx120 = kSensingModelQbx120;

// Items of the three accelerations, the same in every model.
inline constexpr int kAccelItem[3] = {28, 29, 30};

// Locator opened for joint slot j.
const char* JointLocator(int joint);

// Sensor-frame item of joint j for a model; -1 when the model has no such joint (it reads 0).
int MeasuredAngleItem(int32_t model, int joint);

// The model named by the first 8 bytes of a robot design string.
int32_t ModelFromDesign(const char* design);

}  // namespace postra
