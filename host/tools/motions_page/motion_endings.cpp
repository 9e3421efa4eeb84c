/*
 * Holds the written account of how motions end: for each body part mask and motion name, one text
 * on how the motion ends by itself and one on what a stop does to it. EndingOf finds the row of a
 * motion, and EndingMismatches compares the rows with a list of registered motions in both
 * directions, so a motion added, renamed or removed on one side shows up as a message. That
 * comparison covers mask and name only; the wording has to follow the engines by hand.
 */
#include "host/tools/motions_page/motion_endings.h"

#include <algorithm>

#include "host/tools/motions_page/part_network.h"

namespace host::motions_page {
namespace {

// Stop texts that several rows share. A motion that reacts in its own way, as "NToStand" or
// "oSwinging", has its text spelled out in its row.
constexpr const char* kNoStop = "nothing: it plays to its end";
// For motions whose end depends on the block. Without a duration the stop changes nothing, so an
// untimed "oCTracking" runs on until its 34th frame in a row without a target.
constexpr const char* kTimedStop =
    "timed (a block with a duration): ends it with its next frame, at the goal; untimed: nothing";
// For GAITRA's motions that are counted in steps; the stop takes effect when a foot touches down,
// not at the next frame.
constexpr const char* kStepStop = "ends it at the next step";

// Masks are compared whole and not bit by bit, so a combined mask such as 0x111 gets a name only
// from an entry of its own in kBodyParts.
std::string PartOf(uint32_t mask) {
  for (const BodyPart& p : kBodyParts)
    if (p.mask == mask) return p.name;
  // The fallback writes the mask in decimal: 0x111 would read "mask 273".
  return std::string("mask ") + std::to_string(mask);
}

}  // namespace

// clang-format off
const std::vector<MotionEnding>& MotionEndings() {
  // Built on the first call and kept until the program ends, so the reference returned and the
  // pointers EndingOf hands out stay valid. Mask and name together form the key, as names repeat
  // between parts: "oMoving" and "NToHome" stand once for the head (0x100) and once for the tail
  // (0x001). A new row needs both exactly as the motion is registered, and a pair must not occur
  // twice, since EndingOf returns the first match.
  static const std::vector<MotionEnding> kEndings = {
      // POSTRA: key-frame motions; a stop never shortens them.
      {0x111, "NToSleep", "after 7.2 s: 3.6 s to an intermediate pose with the gains rising, 3.6 s to the sleeping pose", kNoStop},
      {0x111, "NToSit", "after 7.2 s: 3.6 s to an intermediate pose with the gains rising, 3.6 s to the sitting pose", kNoStop},
      {0x111, "NToPStation", "after 3.6 s, the legs limp", kNoStop},
      {0x111, "PSToStation", "after one frame, the legs limp", kNoStop},
      {0x111, "ReactiveGU", "when a get-up sequence chosen for the upright attitude (four key frames of 600 ms) has played while the body is upright; it picks each sequence by the attitude it measures and starts another while the body is not upright, so only an emergency stop ends it then", kNoStop},
      {0x111, "NToFD", "after 1.5 s, at the standing pose", kNoStop},
      // TRAKTA: head motions; a block addressed to "TRAKTA" times some of them.
      {0x100, "NToHome", "after one frame, the head at 0, 0, 0", kNoStop},
      {0x100, "NToStay", "after one frame, the head held where it is", kNoStop},
      {0x100, "HomeToStay", "after one frame, the head held where it is", kNoStop},
      {0x100, "StayToHome", "untimed: after one frame at 0, 0, 0; timed: after the block's duration", kTimedStop},
      {0x100, "oMoving", "untimed: after one frame at the block's target; timed: after the block's duration, at or just short of the target", kTimedStop},
      {0x100, "StayToCT", "after one frame, the head held where it is", kNoStop},
      {0x100, "CTToStay", "after one frame, the head held where it is", kNoStop},
      {0x100, "oCTracking", "untimed: on the 34th frame in a row without a colour target, so never while the ball stays in view (only an emergency stop ends it then); timed: after the block's duration", kTimedStop},
      {0x100, "StayToMT", "after one frame, the head held where it is", kNoStop},
      {0x100, "MTToStay", "after one frame, the head held where it is", kNoStop},
      {0x100, "oMTracking", "untimed: on the 34th frame in a row without a motion target, so never while one is seen (only an emergency stop ends it then); timed: after the block's duration", kTimedStop},
      {0x100, "StayToStand", "after 500 ms, the head at the standing pose", kNoStop},
      {0x100, "StayToSit", "after 500 ms, the head at the sitting pose", kNoStop},
      {0x100, "StayToSleep", "after 500 ms, the head at the sleeping pose", kNoStop},
      {0x100, "StayToStation", "after 500 ms, the head at the station pose", kNoStop},
      {0x100, "StandToStay", "after one frame, the head held where it is", kNoStop},
      {0x100, "SitToStay", "after one frame, the head held where it is", kNoStop},
      {0x100, "SleepToStay", "after one frame, the head held where it is", kNoStop},
      {0x100, "StationToStay", "after one frame, the head held where it is", kNoStop},
      // GAITRA: a step is one foot touching down.
      {0x010, "StandToWalk", "after a 1 s blend from the standing pose into the gait", "nothing"},
      {0x010, "WalkToStand", "after four steps in place and a 1 s blend to the standing pose", "ends the stepping in place at the next step; the blend follows"},
      {0x010, "oWalking", "after the block's steps (one step without a block)", kStepStop},
      {0x010, "oKicking", "after four steps; the kick plays at the next safe moment of the gait", kStepStop},
      {0x010, "StandToWS", "after a 1 s blend from the standing pose into the gait", "nothing"},
      {0x010, "WSToStand", "after four steps in place and a 1 s blend to the standing pose", "ends the stepping in place at the next step; the blend follows"},
      {0x010, "oSWalking", "after the block's steps (four without a block), all feet on the ground", kStepStop},
      {0x010, "WalkToWS", "after one step, all feet on the ground", kStepStop},
      {0x010, "WSToWalk", "after one step, all feet on the ground", kStepStop},
      {0x010, "NToStand", "after 5 s at the standing pose, the gains rising; an emergency stop does not shorten it", "restarts its 5 s"},
      // SWAYKA: tail motions; a block addressed to "SWAYKA" times some of them.
      {0x001, "NToHome", "after one frame, the tail at 0, 0", kNoStop},
      {0x001, "NToStay", "after one frame, the tail held where it is", kNoStop},
      {0x001, "HomeToStay", "after one frame, the tail held where it is", kNoStop},
      {0x001, "StayToHome", "untimed: after one frame at 0, 0; timed: after the block's period", kTimedStop},
      {0x001, "oMoving", "untimed: after one frame at the block's targets; timed: after the block's period, at the targets", kTimedStop},
      {0x001, "StayToSwing", "at once, without a frame", kNoStop},
      {0x001, "SwingToStay", "at once, without a frame", kNoStop},
      {0x001, "oSwinging", "after one sine period of the block's period and amplitudes (untimed: one frame at the full amplitude)", "timed: ends it with its next frame, at the full amplitude; untimed: nothing"},
      {0x001, "StayToStand", "after 500 ms, the tail at 0, 0", kNoStop},
      {0x001, "StayToSit", "after 500 ms, the tail at 0, 0", kNoStop},
      {0x001, "StayToSleep", "after 500 ms, the tail at 0, 0", kNoStop},
      {0x001, "StayToStation", "after 500 ms, the tail at 0, 0", kNoStop},
      {0x001, "StandToStay", "after one frame, the tail held where it is", kNoStop},
      {0x001, "SitToStay", "after one frame, the tail held where it is", kNoStop},
      {0x001, "SleepToStay", "after one frame, the tail held where it is", kNoStop},
      {0x001, "StationToStay", "after one frame, the tail held where it is", kNoStop},
  };
  return kEndings;
}
// clang-format on

const MotionEnding* EndingOf(uint32_t mask, const std::string& name) {
  // The mask must be equal, not just overlap: asking for 0x100 does not find a row written for
  // 0x111.
  for (const MotionEnding& e : MotionEndings())
    if (e.mask == mask && name == e.name) return &e;
  // Null means that no ending is written for this motion; callers have to test for it before using
  // the pointer.
  return nullptr;
}

// An empty result means that both sides agree. Were "oSwinging" registered for the legs (0x010)
// instead of the tail (0x001), the first loop would report a legs motion without an ending and the
// second a tail row that is not registered.
std::vector<std::string> EndingMismatches(const std::vector<Registration>& registered) {
  std::vector<std::string> out;
  for (const Registration& r : registered) {
    const std::string line = PartOf(r.mask) + " motion '" + r.name + "' has no ending written";
    // A list may name the same mask and motion more than once, so a line already in out is not
    // added again. The line is built before this test because the search for a repeat needs its
    // text.
    if (EndingOf(r.mask, r.name) == nullptr && std::find(out.begin(), out.end(), line) == out.end())
      out.push_back(line);
  }
  // The other direction: rows left behind by a motion that was renamed or removed. No search for
  // repeats is needed, as the table holds each pair of mask and name once. These lines follow
  // those of the first loop, in table order.
  for (const MotionEnding& e : MotionEndings()) {
    const bool found =
        std::any_of(registered.begin(), registered.end(),
                    [&](const Registration& r) { return r.mask == e.mask && r.name == e.name; });
    if (!found) out.push_back(PartOf(e.mask) + " motion '" + e.name + "' is not registered");
  }
  return out;
}

}  // namespace host::motions_page
