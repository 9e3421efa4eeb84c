// The tail scenario of SWAYKA's system tests: a swing, a move and a stand, all asked at 100 ms,
// and the client lines they end with on a QBX-110 whose only base-posture row is "oNeutral".
#pragma once

#include <string>
#include <vector>

namespace tailtest {

// The tail block addressed to "SWAYKA": period in ms, joint 1's and joint 0's target or amplitude.
inline std::string TailBlock(int periodMs, int joint1, int joint0) {
  return "block=0," + std::to_string(periodMs) + "," + std::to_string(joint1) + "," +
         std::to_string(joint0) + ",0,0x02000002,0x59415753,0x414b";
}

// The swing runs from 100 ms for one period of 1000 ms; the move and the stand wait for it.
inline const std::string kTailScenario =
    "at 100ms move type=after mask=0x001 name=oSwinging id=1 " + TailBlock(1000, 400000, 200000) +
    "\n" + "at 100ms move type=after mask=0x001 name=oMoving id=2 " +
    TailBlock(500, -300000, 100000) + "\n" +
    "at 100ms move type=after mask=0x001 name=oStanding id=3\n";

inline const std::vector<std::string> kTailClientLines = {
    "ReportPosture 0x01020001 id=-1 mask=0x00000001 name=NToStay frame=12",
    "ReportPosture 0x01020001 id=-1 mask=0x00000001 name=StayToSwing frame=12",
    "ReportPosture 0x01020001 id=-1 mask=0x00000001 name=oSwinging frame=141",
    "FinishCommand 0x01030001 id=1 mask=0x00000001 name=oSwinging frame=141",
    "ReportPosture 0x01020001 id=-1 mask=0x00000001 name=SwingToStay frame=140",
    "ReportPosture 0x01020001 id=-1 mask=0x00000001 name=oMoving frame=205",
    "FinishCommand 0x01030001 id=2 mask=0x00000001 name=oMoving frame=205",
    "ReportPosture 0x01020001 id=-1 mask=0x00000001 name=StayToStand frame=269",
    "FinishCommand 0x01030001 id=3 mask=0x00000001 name=oStanding frame=269"};

}  // namespace tailtest
