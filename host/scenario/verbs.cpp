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
      {"ball", {"x", "y", "colour"}, {"id", "radius"}},  // pixels seen from the head at rest
      {"scene", {}, {"background", "clear"}},            // a colour; clear=balls removes them all
      // The Kinex client (host/client): Move requests and its own readiness for replies.
      {"move", {"type", "mask"}, {"name", "id", "count", "block"}},  // see host/client/client_moves.h
      {"hold", {"service"}, {}},     // finish or report: stop asserting ready after the next message
      {"release", {"service"}, {}},  // finish or report: assert ready again
      // The engine driver (host/testobjects/engine_driver): StartMotion commands to one engine; it
      // also takes hold and release with service=results.
      {"start", {"type"}, {"name", "from", "to", "mask", "id"}},
  };
  // clang-format on
  return kVerbs;
}

// The numbers the simulated robot reads: attitudes in degrees (any finite value, taken through
// sine and cosine); the distance in millimetres, kept as 32-bit micrometres; a push in
// microradians, at most a full turn, so that a joint's angle plus its push stays a 32-bit number.
const std::vector<NumberKey>& NumberKeys() {
  static const std::vector<NumberKey> kKeys = {
      {"attitude", "roll", false, -1.7976931348623157e308, 1.7976931348623157e308},
      {"attitude", "pitch", false, -1.7976931348623157e308, 1.7976931348623157e308},
      {"distance", "mm", false, -2147483.0, 2147483.0},
      {"push", "offset", true, -6283185.0, 6283185.0},
  };
  return kKeys;
}

}  // namespace host::scenario
