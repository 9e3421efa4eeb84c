// A scenario as the simulated robot and the clients read it: any text is parsed; every event of an
// accepted scenario that the robot's own check (its model's joints) also takes is applied to a
// robot of each model, which then samples a whole sensor frame, every move that the client's own
// check (the model's body parts, the engines' command blocks) takes and every start is built into
// its messages, and every colour command that the client's own check takes into its record.
// What the reader accepted never fails later (an event refused at run time stops the run), and no
// accepted number leads to an undefined conversion or overflow.
#include <cstdint>
#include <cstdlib>
#include <string>
#include <vector>

#include "host/client/client_moves.h"
#include "host/client/colour_commands.h"
#include "host/robot/robot_model.h"
#include "host/robot/simulated_robot.h"
#include "host/scenario/scenario.h"
#include "host/testobjects/engine_driver/driver_commands.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  host::scenario::ParseResult parsed =
      host::scenario::Parse(std::string(reinterpret_cast<const char*>(data), size), "fuzz.scn");
  if (!parsed.ok()) return 0;
  for (const char* design : {"QBX-110", "QBX-120"}) {
    const host::robot::Model& model = *host::robot::ModelByDesign(design);
    host::robot::SimulatedRobot sim(model, nullptr);
    for (const host::scenario::Event& event : parsed.events) {
      if (!host::robot::SimulatedRobot::Owns(event.verb)) continue;
      if (host::robot::SimulatedRobot::Check(model, event).empty() && !sim.Apply(event)) {
        std::abort();
      }
    }
    while (!sim.FrameComplete()) sim.Tick();
  }
  for (const host::scenario::Event& event : parsed.events) {
    std::string error;
    std::vector<KinexMessage> moves;
    KinexMessage command;
    if (event.verb == "move" && host::client::CheckMove(event, "QBX-110").empty() &&
        !host::client::BuildMoves(event, &moves, &error)) {
      std::abort();
    }
    CdtCntrl colour;
    if (event.verb == "colour" && host::client::CheckColourEvent(event).empty() &&
        !host::client::BuildColourCommand(event, {1, 14}, &colour, &error)) {
      std::abort();
    }
    if (event.verb == "start" &&
        !host::testobjects::engine_driver::BuildCommand(event, {1, 4}, &command, &error)) {
      std::abort();
    }
  }
  return 0;
}
