/*
 * Turns a walk word into a gait setting by table: the type byte finds the row, the step byte the
 * column. An automatic word must first pass through ResolveAutomaticWalkWord, because 0xfe has no
 * row and the lookup would fail. ReadWalkBlock takes the word, the step count and the kick angle
 * out of a raw command block.
 */
#include "objects/gaitra/walk_word.h"

#include <cstring>

namespace gaitra {
namespace {

struct Step {
  int32_t speed;
  int32_t turnDegrees;
};

// One row per walk type: the speed steps 0/1/≥7, 2, 3, 4, 5, 6.
struct WalkRow {
  // The row is found by this value and not by its position, so rows may stand in any order.
  int32_t type;
  int32_t index;
  bool forced;
  Step steps[6];
  // Since 0 means "same as step 0", a row cannot ask for a standstill at step 1 alone.
  int32_t stepOneSpeed;  // speed of step 1 where it differs from step 0, else 0
};

constexpr WalkRow kWalkRows[] = {
    {0x00, 1, false, {{0, 0}, {0, 0}, {0, 0}, {0, 0}, {0, 0}, {0, 0}}, 0},
    {0x01, 8, true, {{80, 0}, {60, -10}, {60, 10}, {23, -15}, {23, 15}, {-60, 0}}, 0},
    {0x02, 6, false, {{40, 0}, {30, -4}, {30, 4}, {20, -8}, {20, 8}, {-30, 0}}, 0},
    {0x03, 7, false, {{60, 0}, {40, -6}, {40, 6}, {30, -10}, {30, 10}, {-40, 0}}, 0},
    {0x04, 9, true, {{130, 0}, {100, -15}, {100, 15}, {80, -25}, {80, 25}, {-80, 0}}, 0},
    {0x05, 5, false, {{60, 0}, {40, -8}, {40, 8}, {30, -12}, {30, 12}, {-30, 0}}, 0},
    {0x06, 13, false, {{30, 0}, {20, -5}, {20, 5}, {10, -10}, {10, 10}, {-30, 0}}, 0},
    {0x07, 12, false, {{30, 0}, {20, -5}, {20, 5}, {10, -10}, {10, 10}, {-30, 0}}, 0},
    {0x08, 14, false, {{60, 0}, {40, -10}, {40, 10}, {20, -20}, {20, 20}, {-30, 0}}, 0},
    {0x09, 11, true, {{110, 0}, {80, -30}, {80, 30}, {60, -60}, {60, 60}, {-80, 0}}, 120},
    {0xe1, 2, false, {{0, -30}, {0, -30}, {0, -30}, {0, -30}, {0, -30}, {0, -30}}, 0},
    {0xe2, 3, false, {{0, 30}, {0, 30}, {0, 30}, {0, 30}, {0, 30}, {0, 30}}, 0},
    {0xf3, 4, true, {{60, 0}, {60, 0}, {60, 0}, {60, 0}, {60, 0}, {60, 0}}, 0},
};

// Column of speed step s: steps 2 to 6 have their own, all others share column 0.
int StepColumn(int32_t s) { return s >= 2 && s <= 6 ? s - 1 : 0; }

}  // namespace

// For 0x0903 the type is 0x09 and step 3 reads column 2, giving set 11, 80 mm/s and 30 degrees/s,
// or about 0.5236 rad/s. For 0x0901 the speed is 120 instead of 110.
bool LookUpWalkSetting(int32_t w, WalkSetting* out) {
  const int32_t t = (w >> 8) & 0xff;
  const int32_t s = w & 0xff;
  for (const WalkRow& row : kWalkRows) {
    if (row.type != t) continue;
    const Step& step = row.steps[StepColumn(s)];
    const int32_t speed = s == 1 && row.stepOneSpeed != 0 ? row.stepOneSpeed : step.speed;
    *out = WalkSetting{row.index, row.forced, static_cast<double>(speed),
                       step.turnDegrees * 3.141592 / 180};
    return true;
  }
  return false;
}

int32_t LevelWalkType(int32_t level) {
  switch (level) {
    case 5: return 0x05;
    case 6: return 0x02;
    case 7: return 0x03;
    default: return 0x01;
  }
}

// The speed step survives: 0xfe02 at level 6 becomes 0x0202.
int32_t ResolveAutomaticWalkWord(int32_t w, int32_t level) {
  if ((w & 0xff00) != kAutomaticWalkType) return w;
  return (LevelWalkType(level) << 8) | (w & 0xff);
}

bool ReadWalkBlock(const uint8_t (&block)[kCustomBlockSize], WalkBlock* out) {
  static constexpr char kName[] = "GAITRA2_S";
  int32_t type;
  std::memcpy(&type, block + 12, sizeof type);
  // The size of kName counts its terminating zero, so a longer name that merely begins the same is
  // rejected.
  if (type != CustomBlockType || std::memcmp(block + 16, kName, sizeof kName) != 0) return false;
  std::memcpy(&out->walkWord, block + 0, 4);
  std::memcpy(&out->steps, block + 4, 4);
  std::memcpy(&out->kickAngle, block + 8, 4);
  return true;
}

}  // namespace gaitra
