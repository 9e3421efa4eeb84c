// HeadMotion: TRAKTA's motion state and frame arithmetic -- the head-angle and target histories,
// the nineteen head motions, the matching of a target offset with the head angles of the moment the
// image was taken, and the angles of every frame. It owns no buffer and sends nothing: the object
// hands it the busy flag and a writer for each frame.
#pragma once

#include <cstdint>

#include "objects/engine/motion_state.h"
#include "objects/trakta/head_records.h"

struct CdtResults;

class HeadMotion {
 public:
  using Busy = motion_engine::Busy;

  static constexpr int kHistory = 128;
  static constexpr int32_t kJ1Floor = -1047197;
  static constexpr int32_t kSettleMs = 500;
  // A timed motion lasts at least this long: a shorter duration is raised to it.
  static constexpr int32_t kShortestDurationMs = 32;

  // Motion indexes.
  enum : int32_t {
    kNToHome = 0,
    kNToStay = 1,
    kToStay = 2,
    kStayToHome = 3,
    kMoving = 4,
    kStayToTracking = 5,
    kTrackingToStay = 6,
    kColourTracking = 7,
    kMotionTracking = 10,
    kStayToStand = 11,
    kStayToSit = 12,
    kStayToSleep = 13,
    kStayToStation = 14
  };

  struct Source {
    const TargetSample* history;
    int32_t index;
    double dxFactor, dyFactor;
  };

  HeadMotion();

  // Motion index of a name, and whether the motion takes the command's head block; -1 for a name
  // that is not a head motion.
  static int32_t MotionIndex(const char* name, bool* takesBlock);

  // Starts a motion: startAngles from the newest head sample, the motion of the name and, where the
  // motion takes one, the head block (echoBlock: the result's customBlock, which keeps the last
  // block). False for an unknown name.
  bool Start(const char* name, const uint8_t* commandBlock, uint8_t* echoBlock);
  // StartMotionStop: a timed motion ends with its next frame.
  void Stop(Busy busy);

  void RecordHead(const HeadSample& sample);
  void RecordColour(const CdtResults& result);
  void RecordMotion(const MDTData& data);

  // Matches the newest result of a source with the head angles (sets offsetX, offsetY and, when
  // matched, commanded).
  void Match(const Source& source);
  Source ColourSource() const;
  Source MotionSource() const;
  // The tracking targets of the two sources: Match over the colour or the motion history.
  void ComputeColourTarget() { Match(ColourSource()); }
  void ComputeMotionTarget() { Match(MotionSource()); }

  // Takes duration and target from the command's block when it is a head block addressed to
  // TRAKTA (copying it into echoBlock); otherwise repeats the duration of the last such block,
  // kept in echoBlock, and keeps the target.
  void SetHeadTarget(const uint8_t* commandBlock, uint8_t* echoBlock);

  // Fills up to n frames of one buffer; write(frame, angles) stores one frame. Returns the frames
  // written and updates busy (kCompleteDue once the motion has ended).
  template <class Write>
  int32_t Fill(int32_t n, Busy* busy, Write write);

  int32_t ElapsedSensorMs() const { return (headHistory[headIndex].frame - startAngles.frame) * 8; }

  HeadSample headHistory[kHistory];
  int32_t headIndex = 0;
  TargetSample colourHistory[kHistory];
  int32_t colourIndex = 0;
  TargetSample motionHistory[kHistory];
  int32_t motionHistoryIndex = 0;
  TargetResult colourTarget;
  TargetResult motionTarget;
  HeadSample startAngles;
  HeadAngles commanded;
  HeadAngles target;
  double offsetX = 0;
  double offsetY = 0;
  int32_t motionIndex = 0;
  int32_t duration = 0;
  int32_t movedMs = 0;
  int32_t timed = 0;

 private:
  void ApplyHeadBlock(const HeadBlock* block, uint8_t* echoBlock);
  void SetDuration(int32_t ms);
  static HeadAngles Interpolate(const HeadSample& start, const HeadAngles& goal, double w,
                                bool floor);
  // One frame of motions 3, 4 and 11-14; updates busy.
  HeadAngles TimedFrame(Busy* busy);
  HeadAngles SettleFrame(const HeadAngles& goal, Busy* busy) const;
  HeadAngles TrackingFrame(double stepX, double stepY, Busy* busy);
};

template <class Write>
int32_t HeadMotion::Fill(int32_t n, Busy* busy, Write write) {
  int32_t s = 0;
  const HeadAngles start{startAngles.j1, startAngles.j2, startAngles.j3};
  switch (motionIndex) {
    case kStayToHome:
    case kMoving:
      if (timed == 0) {
        if (*busy != Busy::kRunning) return 0;
        *busy = Busy::kCompleteDue;
        write(s++, motionIndex == kMoving ? target : HeadAngles{});
        return s;
      }
      while (s < n && *busy == Busy::kRunning) write(s++, TimedFrame(busy));
      return s;
    case kStayToStand:
    case kStayToSit:
    case kStayToSleep:
    case kStayToStation: {
      static constexpr HeadAngles kGoals[4] = {
          {0, 0, 0}, {-575958, 0, 0}, {-174532, 0, 0}, {-261799, 0, 0}};
      const HeadAngles goal = kGoals[motionIndex - kStayToStand];
      while (s < n && *busy == Busy::kRunning) write(s++, SettleFrame(goal, busy));
      return s;
    }
    case kColourTracking:
    case kMotionTracking: {
      if (motionIndex == kColourTracking) {
        ComputeColourTarget();
      } else {
        ComputeMotionTarget();
      }
      const double stepY = offsetY / n;
      const double stepX = offsetX / n;
      while (s < n && *busy == Busy::kRunning) write(s++, TrackingFrame(stepX, stepY, busy));
      return s;
    }
    case kStayToTracking:
    case kTrackingToStay:
      while (s < n) write(s++, start);
      *busy = Busy::kCompleteDue;
      return s;
    case kNToStay:
    case kToStay:
      while (s < n && *busy == Busy::kRunning) write(s++, start);
      *busy = Busy::kCompleteDue;
      return s;
    default:
      while (s < n && *busy == Busy::kRunning) write(s++, HeadAngles{});
      *busy = Busy::kCompleteDue;
      return s;
  }
}
