// OPowerStatus: the power manager's status payload (20 bytes on the wire), with its prints.
#pragma once

#include <cstddef>
#include <cstdint>

struct OPowerStatus {
  OPowerStatus() = default;
  OPowerStatus(uint32_t robot, uint16_t battery, uint16_t remaining, uint16_t temp,
               uint16_t fullyCharged, uint16_t volt, int16_t curr, int8_t dif, uint8_t vol)
      : robotStatus(robot),
        batteryStatus(battery),
        remainingCapacity(remaining),
        temperature(temp),
        fullyChargedCapacity(fullyCharged),
        voltage(volt),
        current(curr),
        timeDif(dif),
        volume(vol) {}

  // Stores the six values and clears fully charged capacity, voltage and current.
  void Set(uint32_t robot, uint16_t battery, uint16_t remaining, uint16_t temp, int8_t dif,
           uint8_t vol);
  void Print() const;
  // One line per set robot-status bit and battery-status flag.
  void PrintDetail() const;

  uint32_t robotStatus = 0;
  uint16_t batteryStatus = 0;
  uint16_t remainingCapacity = 0;
  uint16_t temperature = 0;
  uint16_t fullyChargedCapacity = 0;
  uint16_t voltage = 0;
  int16_t current = 0;
  int8_t timeDif = 0;
  uint8_t volume = 0;
  uint8_t pad[2] = {};
};
static_assert(sizeof(OPowerStatus) == 20);
static_assert(offsetof(OPowerStatus, batteryStatus) == 4);
static_assert(offsetof(OPowerStatus, remainingCapacity) == 6);
static_assert(offsetof(OPowerStatus, temperature) == 8);
static_assert(offsetof(OPowerStatus, fullyChargedCapacity) == 10);
static_assert(offsetof(OPowerStatus, voltage) == 12);
static_assert(offsetof(OPowerStatus, current) == 14);
static_assert(offsetof(OPowerStatus, timeDif) == 16);
static_assert(offsetof(OPowerStatus, volume) == 17);
static_assert(offsetof(OPowerStatus, pad) == 18);
