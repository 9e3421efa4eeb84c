// A scenario as the simulated robot reads it: any text is parsed, and every event of the world is
// applied to a robot of each model, which then samples a whole sensor frame, so that no accepted
// number leads to an undefined conversion or overflow.
#include <cstdint>
#include <string>

#include "host/robot/robot_model.h"
#include "host/robot/simulated_robot.h"
#include "host/scenario/scenario.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  host::scenario::ParseResult parsed =
      host::scenario::Parse(std::string(reinterpret_cast<const char*>(data), size));
  if (!parsed.ok()) return 0;
  for (const char* design : {"QBX-110", "QBX-120"}) {
    host::robot::SimulatedRobot sim(*host::robot::ModelByDesign(design), nullptr);
    for (const host::scenario::Event& event : parsed.events) {
      if (host::robot::SimulatedRobot::Owns(event.verb)) sim.Apply(event);
    }
    while (!sim.FrameComplete()) sim.Tick();
  }
  return 0;
}
