/*
 * Works out the head angles for tracking, timed moves and posture changes. Head samples and colour
 * or motion results go into ring buffers, and Match pairs a result with the head sample of its
 * time to get an offset and the angles it applies to. Start freezes the newest head sample, which
 * the interpolating motions then use as their origin, so a sample should be recorded first. The
 * frame methods return the next angles and set `busy` to kCompleteDue when the motion is over.
 */
#include "objects/trakta/head_motion.h"

#include <cstring>

#include "objects/chromix/cdt_records.h"

namespace {

// Microradians per unit of offset.
constexpr double kColourDxFactor = 5156.6535353535355;
constexpr double kColourDyFactor = 7563.091851851851;
// Four times the colour factors: an offset of 10 is 206266 microradians here and 51566 for a
// colour result.
constexpr double kMotionDxFactor = 20626.614141414142;
constexpr double kMotionDyFactor = 30252.367407407404;

// Colour results aim at (88, 60) of the result's half-pixel coordinates, motion results at
// (44, 30); below 32 pixels there is no target.
constexpr int32_t kMinPixels = 32;

struct NamedMotion {
  const char* name;
  int32_t index;
  bool takesBlock;
};

// In the order the names are compared.
constexpr NamedMotion kMotions[] = {
    {"oCTracking", HeadMotion::kColourTracking, true},
    {"oMTracking", HeadMotion::kMotionTracking, true},
    {"oMoving", HeadMotion::kMoving, true},
    {"StayToCT", HeadMotion::kStayToTracking, false},
    {"CTToStay", HeadMotion::kTrackingToStay, false},
    {"StayToMT", HeadMotion::kStayToTracking, false},
    {"MTToStay", HeadMotion::kTrackingToStay, false},
    {"NToHome", HeadMotion::kNToHome, false},
    {"NToStay", HeadMotion::kNToStay, false},
    {"HomeToStay", HeadMotion::kToStay, false},
    {"StayToHome", HeadMotion::kStayToHome, true},
    {"StayToStand", HeadMotion::kStayToStand, false},
    {"StayToSit", HeadMotion::kStayToSit, false},
    {"StayToSleep", HeadMotion::kStayToSleep, false},
    {"StayToStation", HeadMotion::kStayToStation, false},
    {"StandToStay", HeadMotion::kToStay, false},
    {"SitToStay", HeadMotion::kToStay, false},
    {"SleepToStay", HeadMotion::kToStay, false},
    {"StationToStay", HeadMotion::kToStay, false},
};

int32_t Floor(int32_t j1) { return j1 < HeadMotion::kJ1Floor ? HeadMotion::kJ1Floor : j1; }

int32_t Advance(int32_t index) { return (index + 1) % HeadMotion::kHistory; }
int32_t Older(int32_t index) { return index == 0 ? HeadMotion::kHistory - 1 : index - 1; }

// The first entry of a backward scan from before `newest` whose frame is at most `frame`
// (unsigned); -1 when the scan comes back to the newest.
template <class Entry>
int32_t ScanBack(const Entry* history, int32_t newest, uint32_t frame) {
  // Tests the other entries from newer to older, so with samples recorded in frame order the first
  // hit is the closest one not after `frame`.
  for (int32_t i = Older(newest); i != newest; i = Older(i)) {
    if (static_cast<uint32_t>(history[i].frame) <= frame) return i;
  }
  return -1;
}

int32_t TruncateSum(int32_t value, double step) { return static_cast<int32_t>(value + step); }

}  // namespace

HeadMotion::HeadMotion() = default;

int32_t HeadMotion::MotionIndex(const char* name, bool* takesBlock) {
  for (const NamedMotion& m : kMotions) {
    if (std::strcmp(name, m.name) == 0) {
      *takesBlock = m.takesBlock;
      return m.index;
    }
  }
  *takesBlock = false;
  return -1;
}

bool HeadMotion::Start(const char* name, const uint8_t* commandBlock, uint8_t* echoBlock) {
  // The start angles must be set before SetHeadTarget runs, because a relative block is added to
  // them. Raising j1 matters for SettleFrame, which interpolates without a floor.
  startAngles = headHistory[headIndex];
  startAngles.j1 = Floor(startAngles.j1);
  bool takesBlock = false;
  const int32_t index = MotionIndex(name, &takesBlock);
  if (index < 0) return false;
  motionIndex = index;
  if (takesBlock) SetHeadTarget(commandBlock, echoBlock);
  if (index == kMoving) movedMs = 0;
  return true;
}

void HeadMotion::SetDuration(int32_t ms) {
  duration = ms;
  if (duration != 0) {
    // A negative duration also ends up here and runs as the shortest timed motion.
    if (duration < kShortestDurationMs) duration = kShortestDurationMs;
    timed = 1;
  } else {
    timed = 0;
  }
}

void HeadMotion::SetHeadTarget(const uint8_t* commandBlock, uint8_t* echoBlock) {
  // The block is addressed to this engine by its type word and name at bytes 164-174 of the
  // message, i.e. just past the five block words of customBlock.
  int32_t type;
  std::memcpy(&type, commandBlock + 20, sizeof type);
  const bool addressed = type == 0x02000002 && std::memcmp(commandBlock + 24, "TRAKTA", 7) == 0;
  HeadBlock block;
  std::memcpy(&block, commandBlock, sizeof block);
  ApplyHeadBlock(addressed ? &block : nullptr, echoBlock);
}

void HeadMotion::ApplyHeadBlock(const HeadBlock* block, uint8_t* echoBlock) {
  if (block == nullptr) {
    // Without a block the motion repeats the last block's duration and target.
    int32_t last;
    // Offset 4 must stay the place of durationMs in HeadBlock, since the echo block was filled by
    // copying that struct. A relative target is not added again: `target` keeps the sum made when
    // its block arrived.
    std::memcpy(&last, echoBlock + 4, sizeof last);
    SetDuration(last);
    return;
  }
  std::memcpy(echoBlock, block, sizeof *block);
  SetDuration(block->durationMs);
  target = HeadAngles{block->j1, block->j2, block->j3};
  // Only the low 16 bits of the mode count. With 5 the angles are relative: a start j2 of 100000
  // and a block j2 of 50000 give a target of 150000.
  if ((block->mode & 0xffff) == 5) {
    target.j1 += startAngles.j1;
    target.j2 += startAngles.j2;
    target.j3 += startAngles.j3;
  }
}

void HeadMotion::Stop(Busy busy) {
  // `timed` stays 1, so TrackingFrame still reads the 0 as a time limit that has run out and not
  // as its count of frames without a target.
  if (busy == Busy::kRunning && timed == 1) duration = 0;
}

void HeadMotion::RecordHead(const HeadSample& sample) {
  // Advancing before the write keeps headIndex on the newest sample, which Start and Match rely
  // on.
  headIndex = Advance(headIndex);
  headHistory[headIndex] = sample;
}

void HeadMotion::RecordColour(const CdtResults& result) {
  if (result.status != kCdtMeasured) return;
  TargetResult t;
  t.pixelCount = result.pixelCount;
  if (static_cast<uint32_t>(t.pixelCount) >= kMinPixels) {
    // The sign is aim minus centre: a centerX of 70 gives 18. Offsets within the dead zone become
    // 0, so 80 gives 0 instead of 8, and small errors do not move the head. Larger offsets are
    // kept whole.
    t.dx = 88 - result.centerX;
    t.dy = 60 - result.centerY;
    if (t.dx >= -15 && t.dx <= 15) t.dx = 0;
    if (t.dy >= -9 && t.dy <= 9) t.dy = 0;
  }
  t.frame = result.frameNumber;
  colourTarget = t;
  colourIndex = Advance(colourIndex);
  colourHistory[colourIndex] = TargetSample{t.pixelCount, t.dx, t.dy, t.frame};
}

void HeadMotion::RecordMotion(const MDTData& data) {
  TargetResult t;
  t.pixelCount = data.pixelCount;
  if (static_cast<uint32_t>(t.pixelCount) >= kMinPixels) {
    t.dx = 44 - data.centerX;
    t.dy = 30 - data.centerY;
  }
  t.frame = data.frameNumber;
  motionTarget = t;
  motionHistoryIndex = Advance(motionHistoryIndex);
  motionHistory[motionHistoryIndex] = TargetSample{t.pixelCount, t.dx, t.dy, t.frame};
}

HeadMotion::Source HeadMotion::ColourSource() const {
  return Source{colourHistory, colourIndex, kColourDxFactor, kColourDyFactor};
}

HeadMotion::Source HeadMotion::MotionSource() const {
  return Source{motionHistory, motionHistoryIndex, kMotionDxFactor, kMotionDyFactor};
}

// The head may have moved since the result's frame, so the offset has to be applied to the angles
// the head had then. With a result of frame 100 and a newest head sample of 108, the scan goes
// back to the head sample at or before 100. If the result is ahead of the head samples, an older
// result is chosen first.
void HeadMotion::Match(const Source& source) {
  const uint32_t resultFrame = static_cast<uint32_t>(source.history[source.index].frame);
  const uint32_t headFrame = static_cast<uint32_t>(headHistory[headIndex].frame);
  int32_t c = source.index;
  int32_t h = headIndex;
  if (resultFrame < headFrame) {
    h = ScanBack(headHistory, headIndex, static_cast<uint32_t>(source.history[c].frame));
  } else if (resultFrame > headFrame) {
    c = ScanBack(source.history, source.index, headFrame);
    if (c >= 0) {
      h = ScanBack(headHistory, headIndex, static_cast<uint32_t>(source.history[c].frame));
    }
  }
  // The index tests come first because a failed scan leaves -1. `commanded` is not touched here,
  // so with zero offsets tracking holds the last commanded angles.
  if (c < 0 || h < 0 || static_cast<uint32_t>(source.history[c].pixelCount) <= kMinPixels) {
    offsetX = 0;
    offsetY = 0;
    return;
  }
  offsetX = source.history[c].dx * source.dxFactor;
  offsetY = source.history[c].dy * source.dyFactor;
  commanded.j2 = headHistory[h].j2;
  commanded.j1 = Floor(headHistory[h].j1);
}

HeadAngles HeadMotion::Interpolate(const HeadSample& start, const HeadAngles& goal, double w,
                                   bool floor) {
  auto along = [w](int32_t from, int32_t to) {
    // Subtracting in double keeps two far-apart angles from overflowing int32. From 100000 to
    // 40000 with weight 0.25 gives 85000.
    return static_cast<int32_t>(from + (static_cast<double>(to) - from) * w);
  };
  HeadAngles a{along(start.j1, goal.j1), along(start.j2, goal.j2), along(start.j3, goal.j3)};
  if (floor) a.j1 = Floor(a.j1);
  return a;
}

HeadAngles HeadMotion::TimedFrame(Busy* busy) {
  const int32_t elapsed = ElapsedSensorMs();
  if (motionIndex == kStayToHome) {
    if (duration < elapsed || duration == 0) *busy = Busy::kCompleteDue;
    const double w =
        duration == 0 ? 1.0 : (elapsed >= duration ? 1.0 : static_cast<double>(elapsed) / duration);
    commanded = Interpolate(startAngles, HeadAngles{}, w, true);
    return commanded;
  }
  double w;
  if (duration == 0) {
    w = 1.0;
    *busy = Busy::kCompleteDue;
  } else {
    // movedMs grows by 8 with each call, so the angles advance smoothly between sensor frames. It
    // is read before it grows: a move of 80 ms starts with weight 0, then 0.1, then 0.2. The end
    // of the motion is judged by the sensor time instead.
    w = movedMs >= duration ? 1.0 : static_cast<double>(movedMs) / duration;
  }
  commanded = Interpolate(startAngles, target, w, true);
  movedMs += 8;
  if (duration < elapsed) {
    *busy = Busy::kCompleteDue;
    movedMs = duration;
  }
  return commanded;
}

HeadAngles HeadMotion::SettleFrame(const HeadAngles& goal, Busy* busy) const {
  const int32_t elapsed = ElapsedSensorMs();
  if (elapsed > kSettleMs) *busy = Busy::kCompleteDue;
  const double w = elapsed >= kSettleMs ? 1.0 : static_cast<double>(elapsed) / kSettleMs;
  // No floor is applied, so a goal whose j1 lies below kJ1Floor is still reached. `commanded`
  // stays as it was.
  return Interpolate(startAngles, goal, w, false);
}

HeadAngles HeadMotion::TrackingFrame(double stepX, double stepY, Busy* busy) {
  if (timed == 1) {
    if (duration < ElapsedSensorMs()) *busy = Busy::kCompleteDue;
  } else {
    // In an untimed motion `duration` counts calls in a row without enough pixels, starting from
    // the 0 that SetDuration stored. The test precedes the increment, so 33 such calls bring it to
    // 33 and the next one ends the motion. One result with enough pixels sets the count back to 0.
    if (duration > 32) *busy = Busy::kCompleteDue;
    const int32_t pixels =
        motionIndex == kColourTracking ? colourTarget.pixelCount : motionTarget.pixelCount;
    if (static_cast<uint32_t>(pixels) < kMinPixels) {
      ++duration;
    } else {
      duration = 0;
    }
  }
  // The steps add up in `commanded` from call to call until Match sets it from a head sample
  // again; the horizontal step goes to j2 and the vertical one to j1.
  commanded.j1 = Floor(TruncateSum(commanded.j1, stepY));
  commanded.j2 = TruncateSum(commanded.j2, stepX);
  return HeadAngles{commanded.j1, commanded.j2, 0};
}
