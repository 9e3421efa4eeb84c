/*
 * Passes volume and time-difference settings to the power manager proxy and returns its results
 * unchanged.
 */
#include "services/pm/power_manager_proxy.h"
#include "services/velor/velor_api.h"

namespace VELOR {

OStatus SetVolumeSwitch(uint8_t volume) { return PMInstance()->SetVolume(volume); }

OStatus SetTimeDifference(int8_t timeDif) { return PMInstance()->SetTimeDif(timeDif); }

}  // namespace VELOR
