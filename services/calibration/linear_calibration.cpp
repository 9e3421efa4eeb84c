/*
 * Packs the arguments of each calibration call into the record that belongs to its command and
 * sends the record's bytes through one shared helper. The values go out as given, with no range
 * check here, and the caller gets the status of Control unchanged.
 */
#include "services/calibration/linear_calibration.h"

#include "services/calibration/calibration_records.h"
#include "services/velor/control_numbers.h"
#include "services/vr/virtual_robot_proxy.h"

namespace VELOR {

namespace {

// The empty braces zero the padding, which is sent along with the values.
calibration::PointRecord Point(int32_t x, uint16_t s) { return {x, s, {}}; }

// The length follows from the record's type (40, 44 or 104 bytes), so each command must be paired
// with its own record type.
template <typename Record>
[[nodiscard]] OStatus SendCalibration(int32_t command, const Record& record) {
  return VRInstance()->Control(command, &record, sizeof record, nullptr, 0);
}

}  // namespace

OStatus CalibrateLinear1(int32_t primitiveID, int32_t x0, uint16_t s0, double slope, int32_t xmin,
                         int32_t xmax) {
  calibration::Linear1Record record;
  record.slope = slope;
  record.primitiveID = primitiveID;
  record.point = Point(x0, s0);
  record.xmin = xmin;
  record.xmax = xmax;
  return SendCalibration(velor::kCalibrateLinear1, record);
}

OStatus CalibrateLinear2(int32_t primitiveID, int32_t x0, uint16_t s0, int32_t x1, uint16_t s1,
                         int32_t xmin, int32_t xmax) {
  calibration::Linear2Record record;
  record.primitiveID = primitiveID;
  record.point[0] = Point(x0, s0);
  record.point[1] = Point(x1, s1);
  record.xmin = xmin;
  record.xmax = xmax;
  return SendCalibration(velor::kCalibrateLinear2, record);
}

OStatus CalibrateLinear1_p4(int32_t primitiveID, int32_t x0, uint16_t s0, double slope,
                            const LinearPoint (&further)[4], int32_t xmin, int32_t xmax) {
  calibration::Linear1P4Record record;
  record.slope = slope;
  record.primitiveID = primitiveID;
  record.point[0] = Point(x0, s0);
  // The slope's own point stays in point[0], so further[0..3] fill point[1..4] in the caller's
  // order, unsorted.
  for (int i = 0; i < 4; ++i) record.point[i + 1] = Point(further[i].x, further[i].s);
  record.xmin = xmin;
  record.xmax = xmax;
  return SendCalibration(velor::kCalibrateLinear1P4, record);
}

}  // namespace VELOR
