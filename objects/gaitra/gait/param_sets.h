// The gait engine's parameter-set slots: which slot a set index names, the built-in presets, and
// the check a set from outside must pass before the engine uses it.
#pragma once

#include <cstdint>

#include "objects/gaitra/locomo_param.h"

inline constexpr int32_t kParamSlotCount = 14;

// Slot taken by an index that is not 1 to 15: the set of index 8.
inline constexpr int32_t kFallbackParamSlot = 7;

// Maps set index 1 to 15 to its slot and returns 1; any other index gives the fallback slot and
// returns 0.
int32_t ParamSlotOfIndex(int32_t index, int32_t* slot);

// Fills the slots of sets 1 to 9 and 11 to 14 with their presets over default-constructed slots;
// slot 10 keeps the defaults. Fields a preset does not list keep their defaults.
void LoadGaitPresets(LocomoParamStruct (&slots)[kParamSlotCount]);

// A set from outside drives the joints directly, so it must hold finite numbers and a timing the
// gait clock can run: a period of 1 to kMaxCyclePeriod ms, each swing shorter than the period, each
// phase offset in [0, 1), a motion profile of -1 to 4. Returns true when the set may be used.
inline constexpr int32_t kMaxCyclePeriod = 60000;
bool ParamSetIsUsable(const LocomoParamStruct& set);
