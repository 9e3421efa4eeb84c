#include "host/scenario/scenario.h"

namespace host::scenario {

// The one place where scenario verbs are declared: name, required keys, optional keys.
const std::vector<VerbSpec>& Verbs() {
  // clang-format off
  static const std::vector<VerbSpec> kVerbs = {
      // World of the simulated robot.
      {"attitude", {"roll", "pitch"}, {}},   // degrees; roll positive to the right, pitch nose up
      {"paw", {"leg", "state"}, {}},         // leg 0-3 or all; state up or down
      {"distance", {"mm"}, {}},              // distance ahead in millimetres
      {"push", {"joint", "offset"}, {}},     // joint locator; offset in microradians, 0 releases
      // The camera's scene (host/robot/camera_scene.h).
      {"ball", {"x", "y", "colour"}, {"id", "radius"}},       // pixels seen from the head at rest
      {"scene", {}, {"background", "clear"}, true},           // a colour; clear=balls removes them
      // The Kinex client (host/client): Move requests and its own readiness for replies.
      // Its block as raw words, or as the named keys of one engine's block (the walk, the kick,
      // the head's and the tail's; host/client/command_blocks.h).
      {"move", {"type", "mask"}, {"name", "id", "count", "block", "walk", "speed", "steps", "leg",
                                  "angle", "duration", "j1", "j2", "j3", "mode", "period"}},
      {"hold", {"service"}, {}},     // finish or report: stop asserting ready after the next message
      {"release", {"service"}, {}},  // finish or report: assert ready again
      // The Kinex client as a client of Chromix: one colour detection command.
      {"colour", {"command", "channel"}, {"row"}},  // see host/client/colour_commands.h
      // The engine driver (host/testobjects/engine_driver): StartMotion commands to one engine; it
      // also takes hold and release with service=results.
      {"start", {"type"}, {"name", "from", "to", "mask", "id"}},
  };
  // clang-format on
  return kVerbs;
}

// The values of every key. The robot's numbers: attitudes in degrees (any finite value, taken
// through sine and cosine); the distance in millimetres, kept as 32-bit micrometres; a push in
// microradians, at most a full turn, so that a joint's angle plus its push stays a 32-bit number.
// The camera's scene: positions may lie outside the image (the head can turn to them) within
// 10000 pixels, as the camera keeps them (host/robot/camera_scene.cpp). The clients' words are
// sent as they are; a name fills a 33-byte field; a move sends 1 to 1000 requests; a named block
// key fits the block word it fills (a speed step is a byte, steps at least one, a kick angle one
// GAITRA kicks at; the client, which knows the block layouts, checks the rest: the walk type, the
// shortest duration and period, the tail's angles); a colour command's code, channel and table
// row fill 32-bit fields (Chromix answers a channel not below 8 with a status of its own). Both
// clients take hold and release; each takes only its own services (finish and report, or results).
const std::vector<KeySpec>& KeySpecs() {
  using K = KeySpec::Kind;
  constexpr double kMax = 1.7976931348623157e308;
  // clang-format off
  static const std::vector<KeySpec> kKeys = {
      {"attitude", "roll", K::kNumber, -kMax, kMax},
      {"attitude", "pitch", K::kNumber, -kMax, kMax},
      {"paw", "leg", K::kChoice, 0, 0, {"0", "1", "2", "3", "all"}},
      {"paw", "state", K::kChoice, 0, 0, {"up", "down"}},
      {"distance", "mm", K::kNumber, -2147483.0, 2147483.0},
      {"push", "offset", K::kWhole, -6283185.0, 6283185.0},
      {"ball", "x", K::kWhole, -10000, 10000},
      {"ball", "y", K::kWhole, -10000, 10000},
      {"ball", "colour", K::kColour},
      {"ball", "id", K::kWhole, 0, 1000000},
      {"ball", "radius", K::kWhole, 0, 10000},
      {"scene", "background", K::kColour},
      {"scene", "clear", K::kChoice, 0, 0, {"balls"}},
      {"move", "type", K::kWordOrChoice, 0, 0,
       {"interrupt", "after", "startpos-interrupt", "startpos", "stop", "estop"}},
      {"move", "mask", K::kWord},
      {"move", "name", K::kName},
      {"move", "id", K::kWord},
      {"move", "count", K::kWhole, 1, 1000},
      {"move", "block", K::kWords},
      {"move", "walk", K::kWord},
      {"move", "speed", K::kWhole, 0, 255},
      {"move", "steps", K::kWhole, 1, 2147483647},
      {"move", "leg", K::kChoice, 0, 0, {"0", "1"}},
      {"move", "angle", K::kNumber, -3.141592, 3.141592},
      {"move", "duration", K::kWhole, 0, 2147483647},
      {"move", "j1", K::kWhole, -2147483648.0, 2147483647},
      {"move", "j2", K::kWhole, -2147483648.0, 2147483647},
      {"move", "j3", K::kWhole, -2147483648.0, 2147483647},
      {"move", "mode", K::kChoice, 0, 0, {"absolute", "relative"}},
      {"move", "period", K::kWhole, 0, 2147483647},
      {"hold", "service", K::kChoice, 0, 0, {"finish", "report", "results"}},
      {"release", "service", K::kChoice, 0, 0, {"finish", "report", "results"}},
      {"colour", "command", K::kWordOrChoice, 0, 0, {"set", "reset", "learn", "count", "measure"}},
      {"colour", "channel", K::kWord},
      {"colour", "row", K::kWord},
      {"start", "type", K::kWordOrChoice, 0, 0, {"start", "stop", "estop"}},
      {"start", "name", K::kName},
      {"start", "from", K::kName},
      {"start", "to", K::kName},
      {"start", "mask", K::kWord},
      {"start", "id", K::kWord},
  };
  // clang-format on
  return kKeys;
}

}  // namespace host::scenario
