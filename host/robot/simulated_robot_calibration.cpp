// Calibrations of the simulated robot's joints and sensors. The simulated values need none, so a
// calibration is only checked and written to the trace:
//   <tick>,calibrate,<locator>,<control>,<x0>,<s0>,<xmin>,<xmax>
#include <cstring>

#include "host/robot/simulated_robot.h"
#include "services/calibration/calibration_records.h"
#include "services/velor/control_numbers.h"

namespace host::robot {

namespace {

constexpr int32_t kBadRequest = 4;

// The common form of the three record layouts, holding just what the trace line needs: of a record
// with several points, only the first is kept.
struct Calibration {
  int32_t primitiveID;
  calibration::PointRecord first;
  int32_t xmin;
  int32_t xmax;
};

Calibration Of(const calibration::Linear1Record& r) {
  return {r.primitiveID, r.point, r.xmin, r.xmax};
}
Calibration Of(const calibration::Linear2Record& r) {
  return {r.primitiveID, r.point[0], r.xmin, r.xmax};
}
Calibration Of(const calibration::Linear1P4Record& r) {
  return {r.primitiveID, r.point[0], r.xmin, r.xmax};
}

// The record type picks both the size check and the matching Of overload. Bytes beyond the record
// are ignored, and a short request leaves *out untouched. The copy is needed because a byte
// pointer promises no alignment for Record.
template <typename Record>
bool Read(const uint8_t* data, size_t size, Calibration* out) {
  if (size < sizeof(Record)) return false;
  Record r;
  std::memcpy(&r, data, sizeof r);
  *out = Of(r);
  return true;
}

bool Calibratable(const Primitive* p) {
  return p != nullptr && (p->kind == Kind::Joint || p->kind == Kind::Paw ||
                          p->kind == Kind::Acceleration || p->kind == Kind::Distance);
}

}  // namespace

int32_t SimulatedRobot::Calibrate(int32_t command, const uint8_t* data, size_t size) {
  Calibration c{};
  // Any command other than the first two is read as a Linear1P4Record, so the caller must pass
  // calibration controls only.
  bool read = command == velor::kCalibrateLinear1 ? Read<calibration::Linear1Record>(data, size, &c)
              : command == velor::kCalibrateLinear2
                  ? Read<calibration::Linear2Record>(data, size, &c)
                  : Read<calibration::Linear1P4Record>(data, size, &c);
  // A record too short to read becomes a null primitive, so both refusals share the check below
  // and nothing is traced.
  const Primitive* p = read ? model_.ById(c.primitiveID) : nullptr;
  if (!Calibratable(p)) return kBadRequest;
  if (trace_.enabled()) {
    trace_.Begin(tick_, "calibrate").Add(p->locator).Add(command).Add(c.first.x).Add(c.first.s);
    trace_.Add(c.xmin).Add(c.xmax).End();
  }
  return 0;
}

}  // namespace host::robot
