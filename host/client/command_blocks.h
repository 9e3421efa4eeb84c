// The command blocks of the engines' motions, as a scenario's move gives them: raw 32-bit words
// (block=w0,w1,...) or named keys beside them. A motion that reads a block (the walks and the kick
// of GAITRA, TRAKTA's head motions, SWAYKA's tail motions) takes its engine's layout only: the
// engine's values, the block type 0x02000002 and the engine's name, each value within what the
// engine plays. The client checks every move when it reads the scenario, so a block the engine
// would ignore or clip never leaves it; a block of any other motion goes as it is written.
//
// Named keys, each on the motions of one layout (docs/motions.md):
//   walk (legs 0x010, oWalking, oSWalking): walk=TYPE speed=STEP steps=N
//   kick (legs 0x010, oKicking):            leg=0|1 [angle=RADIANS]
//   head (head 0x100, StayToHome, oMoving, oCTracking, oMTracking):
//                                           duration=MS [j1=.. j2=.. j3=..]
//                                           [mode=absolute|relative]
//   tail (tail 0x001, StayToHome, oMoving, oSwinging): period=MS [j2=..] [j1=..]
// A key left out is 0 (mode absolute); the reader turns the keys into the very block the raw words
// would give.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "host/scenario/scenario.h"

namespace host::client {

// The words of a move's block: its raw words, or the block its named keys give; empty without a
// block. False, with the reason in *error, when the block does not fit the move's motion.
bool BlockWords(const scenario::Event& event, std::vector<int32_t>* words, std::string* error);

// Empty when the move's block fits its motion, else the reason (BlockWords' error).
std::string CheckBlock(const scenario::Event& event);

}  // namespace host::client
