#include "host/scenario/scenario.h"

namespace scenario {

// The one place where scenario verbs are declared: name, required keys, optional keys.
const std::vector<VerbSpec>& Verbs() {
  static const std::vector<VerbSpec> kVerbs = {
      // World of the simulated robot.
      {"attitude", {"roll", "pitch"}, {}},   // degrees; roll positive to the right, pitch nose up
      {"paw", {"leg", "state"}, {}},         // leg 0-3 or all; state up or down
      {"distance", {"mm"}, {}},              // distance ahead in millimetres
      {"push", {"joint", "offset"}, {}},     // joint locator; offset in microradians, 0 releases
  };
  return kVerbs;
}

}  // namespace scenario
