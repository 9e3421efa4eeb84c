// The scenario verbs of the camera's scene:
//
//   ball x=<column> y=<row> colour=<colour> [id=<n>] [radius=<pixels>]
//       places ball n (0 when absent; radius 5 when absent) at the image position it has while the
//       head is at rest; a ball that is placed again with the same id moves and takes the new
//       colour and radius.
//   scene [background=<colour>] [clear=balls]
//       sets the background and/or removes every ball; at least one key.
//
// A colour is a name of the palette or "L,B1,B2": luminance and the two colour bands, 0-255 each
// (host/scenario/colour.h). The scenario's reader refuses any other value; ApplySceneEvent refuses
// it again, so an event built elsewhere changes nothing when it is bad.
#pragma once

#include <string>

#include "host/robot/camera.h"
#include "host/scenario/scenario.h"

namespace host::robot {

bool IsSceneVerb(const std::string& verb);
// Applies a scene event to the camera; false (nothing changed) for a bad argument.
bool ApplySceneEvent(Camera& camera, const scenario::Event& event);

}  // namespace host::robot
