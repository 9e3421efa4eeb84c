// The two robot models the simulated robot plays: their primitives (joints, paw switches,
// acceleration axes, distance sensor, camera), each primitive's locator and fixed primitive id, and
// the sensor-frame item list the objects read by position.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace host::robot {

enum class Kind { Joint, Paw, Acceleration, Distance, Camera, Unassigned };

struct Primitive {
  Kind kind;
  std::string locator;  // empty for unassigned sensor-frame items
  int32_t id;           // fixed, non-zero, the same in every object
  int item;             // position in the sensor-frame item list, -1 when not in it
  int axis;             // acceleration axis 0-2 (items 28, 29, 30); leg number for paws
};

struct Model {
  std::string design;  // "QBX-110" or "QBX-120"
  int sensorItems;     // items in a sensor frame
  std::vector<Primitive> primitives;

  const Primitive* ByLocator(const std::string& locator) const;
  const Primitive* ById(int32_t id) const;
  const Primitive* ByItem(int item) const;
};

// nullptr for a design that is neither model.
const Model* ModelByDesign(const std::string& design);

}  // namespace host::robot
