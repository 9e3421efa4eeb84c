// The run state every motion engine keeps of its current command, and the statuses of its results.
// No platform calls: the frame makers of the engines (GAITRA's leg frames, TRAKTA's head motion)
// read and end a motion through these without knowing the engine object.
#pragma once

#include <cstdint>

namespace motion_engine {

// The engine's `busy` field: whether a motion runs and whether its Complete result is due.
enum class Busy : int32_t {
  kIdle = 0,
  kRunning = 1,
  kCompleteDue = -1,  // the motion has ended; Complete goes out with the next SendResult
};

// The engine's `abort` field: whether the running command is to end Incomplete.
enum class Abort : int32_t {
  kNone = 0,
  kRequested = 1,       // the frame generator ends the motion with its next visit
  kIncompleteDue = -1,  // Incomplete goes out with the next SendResult
};

// SendResult's status and pendingResult's values.
inline constexpr int32_t kResultIncomplete = 0;
inline constexpr int32_t kResultComplete = 1;
inline constexpr int32_t kNoPendingResult = -1;

}  // namespace motion_engine
