// Builds sensor-frame vectors in plain memory for the sensing objects' tests: 32 items of four
// samples, item 0's first sample numbered by the caller.
#pragma once

#include <cstdint>
#include <vector>

#include "services/vectors/robot_design.h"
#include "services/vectors/sensor_frame_view.h"

class SensorFrameBuilder {
 public:
  static constexpr int kItems = 32;

  explicit SensorFrameBuilder(int items = kItems);

  SensorFrameBuilder& Frame(int32_t frameNumber);
  SensorFrameBuilder& Value(int item, int32_t value);  // all four samples
  SensorFrameBuilder& Value(int item, int sample, int32_t value);
  SensorFrameBuilder& Drive(int item, int16_t drive);  // first sample
  // Accelerations of items 28, 29, 30 in g, as micrometres per second squared.
  SensorFrameBuilder& Accel(double a, double b, double c);
  SensorFrameBuilder& Paws(int32_t model, bool down);

  SensorFrameView View() const { return SensorFrameView(bytes_.data(), bytes_.size()); }
  std::vector<uint8_t>& Bytes() { return bytes_; }

 private:
  uint8_t* SampleBytes(int item, int sample);
  std::vector<uint8_t> bytes_;
};
