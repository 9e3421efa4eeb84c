// What a hostile object does to memory it shares with the kernel and the other objects: its
// channel's rings and the shared regions it may attach. Each prints what every call it tried gave.
#pragma once

#include <string>
#include <vector>

namespace hostile {

using Words = std::vector<std::string>;  // an argument split at ':'

// cut-rings: grows its rings' memory file (kept from the kernel's first packet), then cuts it to
// 0 bytes.
void CutRings(const Words& words);
// region:ID:HOW: HOW the region ID, another object's (cut or write, below).
void ActOnRegion(const Words& words);
// sensor-region:MS:HOW: at virtual MS, HOW the first sensor frame vector of the simulated robot.
void ActOnSensorRegionLater(const Words& words);
// cdt-cut: cuts a region of its own to 0 bytes, then hands it to the robot's Control as its colour
// tables.
void HandCutRegionToRobot(const Words& words);
// The act an earlier one left for the timer on entry 6, if any.
void RunDueMemoryAct();

}  // namespace hostile
