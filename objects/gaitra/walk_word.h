// The walk word of a GAITRA command and the command block that carries it.
//
// A walk word holds the walk type in bits 8-15 and the speed step in bits 0-7. Each known type
// names one of the gait engine's parameter sets; the step picks speed and turn rate from the type's
// row. The high byte 0xfe asks GAITRA to choose the type itself from its automatic gait level.
#pragma once

#include <cstdint>

#include "objects/kinex/kinex_message.h"

namespace gaitra {

// What one walk word asks of the gait engine.
struct WalkSetting {
  int32_t index;    // parameter set to select
  bool forced;      // blend over the transition time when the set changes
  double speed;     // mm/s
  double turnRate;  // rad/s
};

// The setting of walk word w; false (and *out untouched) for a walk type not in the table.
bool LookUpWalkSetting(int32_t w, WalkSetting* out);

// Walk type of an automatic level 5 to 8; 0x01 (level 8) for any other level.
int32_t LevelWalkType(int32_t level);

// Walk word w with an automatic high byte replaced by the type of the level; other words unchanged.
int32_t ResolveAutomaticWalkWord(int32_t w, int32_t level);

inline constexpr int32_t kAutomaticWalkType = 0xfe00;
inline constexpr int32_t kKickLeg0WalkType = 0xf100;

// Block of a walk command: words 0-2 the walk word, the stance entries to walk and the kick angle,
// addressed to GAITRA by the type word at byte 12 and "GAITRA2_S" at byte 16.
struct WalkBlock {
  int32_t walkWord;
  int32_t steps;
  float kickAngle;
};

// True when the block is addressed to GAITRA; then *out holds its words.
bool ReadWalkBlock(const uint8_t (&block)[kCustomBlockSize], WalkBlock* out);

}  // namespace gaitra
