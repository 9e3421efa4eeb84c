// The virtual robot's request records, apart from messaging: Open, Close and Control are answered
// from the simulated robot. Every record is checked against its size first.
#pragma once

#include <cstdint>
#include <vector>

#include "host/robot/simulated_robot.h"

namespace host::robot {

// The reply; empty when the record is too short for its selector or the selector takes no reply.
std::vector<uint8_t> AnswerRequest(SimulatedRobot& sim, int32_t selector, const uint8_t* request,
                                   size_t size);

}  // namespace host::robot
