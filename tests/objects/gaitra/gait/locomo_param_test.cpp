#include "objects/gaitra/locomo_param.h"

#include <gtest/gtest.h>

#include <cstring>

namespace {

uint32_t WordAt(const uint8_t* bytes, size_t offset) {
  return static_cast<uint32_t>(bytes[offset]) | static_cast<uint32_t>(bytes[offset + 1]) << 8 |
         static_cast<uint32_t>(bytes[offset + 2]) << 16 |
         static_cast<uint32_t>(bytes[offset + 3]) << 24;
}

// The default set as it goes over the wire: little-endian words at their offsets.
TEST(LocomoParamStruct, DefaultSetHasItsWireBytes) {
  const LocomoParamStruct set;
  uint8_t bytes[212];
  std::memcpy(bytes, &set, sizeof bytes);
  struct Word {
    size_t offset;
    uint32_t value;
  };
  // clang-format off
  const Word kWords[] = {
      {0, 0x42700000},   // walkSpeed 60
      {4, 0},            // walkDirection
      {16, 0},           // turnCentreLongitudinal
      {20, 0},           // phaseOffset 0, 0.5, 0.75, 0.25
      {24, 0x3f000000},
      {28, 0x3f400000},
      {32, 0x3e800000},
      {36, 500},         // swingTime
      {48, 500},
      {52, 2200},        // cyclePeriod
      {56, 2200},        // transitionTime
      {60, 0},           // leg 0 neutral (0, 61, 85)
      {64, 0x42740000},
      {68, 0x42aa0000},
      {76, 0xc2740000},  // leg 1 lateral -61
      {104, 0xc2820000}, // leg 3 longitudinal -65
      {108, 0x420c0000}, // stepHeight 35
      {120, 0x420c0000},
      {124, 0},          // translationOffset
      {136, 0x42dc0000}, // heightVector (110, 0, 0)
      {152, 0xbcd6774d}, // rotationOffset axis 1
      {164, 0xc20c0000}, // motionTranslation (0, -35, -20)
      {168, 0xc1a00000},
      {180, 0x3e32b8c0}, // motionRotation axis 2
      {184, 0},          // motionProfile
      {188, 0},          // motionPhase
  };
  // clang-format on
  for (const Word& w : kWords) {
    SCOPED_TRACE(w.offset);
    EXPECT_EQ(WordAt(bytes, w.offset), w.value);
  }
  const uint8_t kGains[18] = {32, 32, 32, 1, 1, 1, 128, 128, 128,
                              32, 32, 32, 1, 1, 1, 128, 128, 128};
  EXPECT_EQ(std::memcmp(bytes + 192, kGains, sizeof kGains), 0);
  EXPECT_EQ(bytes[210], 0);
  EXPECT_EQ(bytes[211], 0);
}

}  // namespace
