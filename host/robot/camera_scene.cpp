/*
 * Turns the scenario's ball and scene events into calls on a Camera. ApplySceneEvent picks the
 * handler by verb. Each handler reads its arguments into locals and calls the camera only after
 * the last check has passed, so a refused event leaves the scene as it was.
 */
#include "host/robot/camera_scene.h"

#include <cstdlib>

#include "host/scenario/colour.h"

namespace host::robot {

namespace {

// A whole number within [low, high], written in decimal with an optional sign.
bool Integer(const std::string& text, long low, long high, int* out) {
  // strtol would stop at once at the terminator of an empty text and give 0, which the test below
  // would take for a number.
  if (text.empty()) return false;
  char* end = nullptr;
  // A value too large for long comes back as the largest or smallest long, which the callers' much
  // narrower ranges refuse.
  const long v = std::strtol(text.c_str(), &end, 10);
  if (*end != '\0' || v < low || v > high) return false;
  *out = static_cast<int>(v);
  return true;
}

// Positions may lie outside the image (the head can turn to them), within a bound.
constexpr long kFarPixels = 10000;

bool PlaceBall(Camera& camera, const scenario::Event& event) {
  CameraBlob blob;
  int id = 0;
  blob.radius = 5;
  if (!Integer(event.Arg("x"), -kFarPixels, kFarPixels, &blob.x) ||
      !Integer(event.Arg("y"), -kFarPixels, kFarPixels, &blob.y) ||
      !scenario::ReadColour(event.Arg("colour"), &blob.colour))
    return false;
  // An absent key keeps the value set above, but a key that is present and bad refuses the whole
  // event.
  if (event.Has("id") && !Integer(event.Arg("id"), 0, 1000000, &id)) return false;
  if (event.Has("radius") && !Integer(event.Arg("radius"), 0, kFarPixels, &blob.radius))
    return false;
  camera.PlaceBlob(id, blob);
  return true;
}

bool ChangeScene(Camera& camera, const scenario::Event& event) {
  CameraColour background;
  if (!event.Has("background") && !event.Has("clear")) return false;
  if (event.Has("background") && !scenario::ReadColour(event.Arg("background"), &background))
    return false;
  if (event.Has("clear") && event.Arg("clear") != "balls") return false;
  // Both keys may come in one event, so this point is reached only when each one present has been
  // checked.
  if (event.Has("background")) camera.SetBackground(background);
  if (event.Has("clear")) camera.ClearBlobs();
  return true;
}

}  // namespace

bool IsSceneVerb(const std::string& verb) { return verb == "ball" || verb == "scene"; }

bool ApplySceneEvent(Camera& camera, const scenario::Event& event) {
  if (event.verb == "ball") return PlaceBall(camera, event);
  if (event.verb == "scene") return ChangeScene(camera, event);
  return false;
}

}  // namespace host::robot
