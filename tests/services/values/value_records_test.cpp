/*
 * Checks three small value types: an image view that locates one band inside a pixel buffer, a
 * power record that can print itself in two ways, and a boot condition with constructors of
 * different lengths. The image and boot condition checks run from tables, so a new case is a new
 * row. The printing tests create a FakeKernel before they print, because the text is compared
 * through its console string.
 */
#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "services/values/oboot_condition.h"
#include "services/values/ofbk_image.h"
#include "services/values/opower_status.h"
#include "tests/support/fake_kernel.h"

namespace {

TEST(FbkImageTest, BandViewsByFormat) {
  struct Case {
    int32_t format;
    int band;
    // With width 10, the bands of a line lie one after another, so format 19 puts band 2 at 2 * 10
    // = 20. Format 24 has no band 3, so band 4 follows band 2 at 30.
    long offset;  // -1: no such band
    // The skip is what separates the end of one row of a band from its next row: 20 for three
    // interleaved bands, 50 for six. It depends on the format alone and is reported even when the
    // band does not exist.
    int skip;
  } cases[] = {
      {19, 0, 0, 20},  {19, 1, 10, 20}, {19, 2, 20, 20}, {19, 3, -1, 20},
      {24, 2, 20, 50}, {24, 3, -1, 50}, {24, 4, 30, 50}, {24, 6, 50, 50},
      {20, 3, 0, 0},   {20, 0, -1, 0},  {7, 0, -1, 0},
  };
  uint8_t pixels[600] = {};
  for (const Case& c : cases) {
    OFbkImageInfo info{};
    info.format = c.format;
    info.width = 10;
    info.height = 4;
    OFbkImage view(info, pixels, c.band);
    SCOPED_TRACE(testing::Message() << "format " << c.format << " band " << c.band);
    if (c.offset < 0) {
      EXPECT_EQ(view.Pointer(), nullptr);
    } else {
      EXPECT_EQ(view.Pointer(), pixels + c.offset);
    }
    EXPECT_EQ(view.Skip(), c.skip);
    EXPECT_EQ(view.Width(), 10);
    EXPECT_EQ(view.Height(), 4);
  }
}

TEST(FbkImageTest, TagInfoIsTheFirstWordOfTheLastRow) {
  uint8_t pixels[10 * 4] = {};
  const uint32_t tag = 0x11223344;
  // The last of four rows of 10 bytes starts at 3 * 10 = 30.
  std::memcpy(pixels + 30, &tag, 4);
  OFbkImageInfo info{};
  info.format = 20;
  info.width = 10;
  info.height = 4;
  EXPECT_EQ(OFbkImage(info, pixels, 3).GetTagInfo(), tag);
}

TEST(PowerStatusTest, SetKeepsSixValuesAndClearsThree) {
  OPowerStatus s(1, 2, 3, 4, 5, 6, -7, 8, 9);
  EXPECT_EQ(s.fullyChargedCapacity, 5);
  s.Set(10, 20, 30, 40, -2, 50);
  EXPECT_EQ(s.robotStatus, 10u);
  EXPECT_EQ(s.batteryStatus, 20);
  EXPECT_EQ(s.remainingCapacity, 30);
  EXPECT_EQ(s.temperature, 40);
  // Set() has no parameters for these three fields, and they must drop to 0 instead of keeping the
  // 5, 6 and -7 from the constructor.
  EXPECT_EQ(s.fullyChargedCapacity, 0);
  EXPECT_EQ(s.voltage, 0);
  EXPECT_EQ(s.current, 0);
  EXPECT_EQ(s.timeDif, -2);
  EXPECT_EQ(s.volume, 50);
}

TEST(PowerStatusTest, Print) {
  qbxtest::FakeKernel kernel;
  OPowerStatus(0x2a, 0x80, 95, 30, 1500, 8000, -250, 9, 3).Print();
  EXPECT_EQ(kernel.console,
            "[OPowerStatus]\n"
            "    Robot Status           : 0x2a\n"
            "    Battery Status         : 0x80\n"
            "    Remaining Capacity     : 95\n"
            "    Temperature            : 30\n"
            "    Fully Charged Capacity : 1500\n"
            "    Voltage                : 8000\n"
            "    Current                : -250\n"
            "    Time Difference        : 9\n"
            "    Volume                 : 3\n"
            "\n");
}

TEST(PowerStatusTest, PrintDetailNamesSetBits) {
  qbxtest::FakeKernel kernel;
  // Robot bits 0, 15 and 28; battery bits 2 (error code), 5, 10 (no name), 13 (no name), 15.
  OPowerStatus s;
  s.robotStatus = (1u << 0) | (1u << 15) | (1u << 28);
  s.batteryStatus = (1u << 2) | (1u << 5) | (1u << 10) | (1u << 13) | (1u << 15);
  s.PrintDetail();
  // Names come out from the lowest bit up. The two battery bits without a name print nothing, so
  // five set bits give three lines.
  EXPECT_EQ(kernel.console,
            "[RobotStatus]\n"
            "    Pause\n"
            "    VELOR Power Good\n"
            "    Special Data Read Request\n"
            "[BatteryStatus]\n"
            "    Error Code\n"
            "    Fully Charged\n"
            "    Over Charged Alarm\n"
            "\n");
}

TEST(BootConditionTest, ConstructorsKeepDefaultsOfFieldsNotGiven) {
  struct Case {
    OBootCondition b;
    uint16_t condition;
    int32_t v1;
    uint32_t v2;
    uint8_t v3;
  } cases[] = {
      {OBootCondition(), 127, 10, 0, 4},
      {OBootCondition(3), 3, 10, 0, 4},
      {OBootCondition(3, -1, 7), 3, -1, 7, 4},
      {OBootCondition(3, -1, 7, 9), 3, -1, 7, 9},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(c.b.condition, c.condition);
    EXPECT_EQ(c.b.value1, c.v1);
    EXPECT_EQ(c.b.value2, c.v2);
    EXPECT_EQ(c.b.value3, c.v3);
  }
}

}  // namespace
