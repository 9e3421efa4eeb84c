/*
 * Prints a power status on the console in two forms and refills it from a shortened argument list.
 * One form lists the fields as raw values; the other looks up a name for each set bit in the two
 * tables here, whose order must therefore follow the bit numbers.
 */
#include "services/values/opower_status.h"

#include <ostream>

#include "runtime/libc/console_stream.h"

namespace {

// clang-format off
constexpr const char* kRobotStatusNames[29] = {
    "    Pause", "    Motor Power", "    Vibration Detect", "    External Port Connected",
    "    Station Connected", "    External Power Connected", "    Battery Connected",
    "    Battery Charging", "    Battery Capacity Full", "    Battery Capacity Low",
    "    Battery Over Current", "    Battery Over Temperature Discharging",
    "    Battery Over Temperature Charging", "    Battery Error of Charging",
    "    Error of Plunger", "    VELOR Power Good", "    Error Of Fan",
    "    Data STREAM From Station", "    Register Updated by Station", "    RTC Error",
    "    RTC Overflow", "    RTC Reset", "    RTC Set", "    Special Mode", "    Bmn Debug Mode",
    "    Charger Status", "    Plunger", "    Suspended", "    Special Data Read Request"};
// clang-format on

// clang-format off
// Battery flags from bit 4 up; bits 10 and 13 have no name.
constexpr const char* kBatteryFlagNames[12] = {
    "    Fully Discharged", "    Fully Charged", "    Discharging", "    Initialized",
    "    Remaining Time Alarm", "    Remaining Capacity Alarm", nullptr,
    "    Terminated Discharging Alarm", "    Over Temperature Alarm", nullptr,
    "    Terminated Charging Alarm", "    Over Charged Alarm"};
// clang-format on

}  // namespace

// Goes through the full constructor and assigns the whole object, so nothing of the previous
// status survives: the three values not passed become 0, and so do the padding bytes.
void OPowerStatus::Set(uint32_t robot, uint16_t battery, uint16_t remaining, uint16_t temp,
                       int8_t dif, uint8_t vol) {
  *this = OPowerStatus(robot, battery, remaining, temp, 0, 0, 0, dif, vol);
}

void OPowerStatus::Print() const {
  std::ostream& out = ConsoleOut();
  // The bit sets print the way the stream prints an address.
  const void* robot = reinterpret_cast<const void*>(static_cast<uintptr_t>(robotStatus));
  const void* battery = reinterpret_cast<const void*>(static_cast<uintptr_t>(batteryStatus));
  out << "[OPowerStatus]" << '\n';
  out << "    Robot Status           : " << robot << '\n';
  out << "    Battery Status         : " << battery << '\n';
  out << "    Remaining Capacity     : " << remainingCapacity << '\n';
  out << "    Temperature            : " << temperature << '\n';
  out << "    Fully Charged Capacity : " << fullyChargedCapacity << '\n';
  out << "    Voltage                : " << voltage << '\n';
  // The next two lines go through ConsolePrintf instead of the stream. Flushing first keeps them
  // from overtaking text the stream still holds.
  out.flush();
  ConsolePrintf("    Current                : %d\n", current);
  ConsolePrintf("    Time Difference        : %d\n", timeDif);
  // A uint8_t would go to the stream as a character; the cast makes a volume of 65 print as 65,
  // not as A.
  out << "    Volume                 : " << static_cast<unsigned>(volume) << '\n';
  out << '\n';
}

void OPowerStatus::PrintDetail() const {
  std::ostream& out = ConsoleOut();
  out << "[RobotStatus]" << '\n';
  // The bound equals the length of the name table, so bits 29 to 31 print nothing even when set.
  for (int bit = 0; bit < 29; ++bit) {
    if (robotStatus & (1u << bit)) out << kRobotStatusNames[bit] << '\n';
  }
  out << "[BatteryStatus]" << '\n';
  // The low four bits are taken together: one or more of them set gives a single line, without the
  // value.
  if (batteryStatus & 0xfu) out << "    Error Code" << '\n';
  for (int bit = 4; bit < 16; ++bit) {
    // The table starts at bit 4, so bit 15 reads entry 11, the last one.
    const char* name = kBatteryFlagNames[bit - 4];
    if (name != nullptr && (batteryStatus & (1u << bit))) out << name << '\n';
  }
  out << '\n';
}
