/*
 * Connects the key-frame arithmetic to the services. Sensor messages refresh measuredPose and
 * attitudeClass; a motion command looks up its name and starts from those stored values, and
 * FillFrames then pulls frames from NextFrame into a command buffer. The busy state links the two
 * ends: frames flow while it is kRunning, and the last frame moves it to kCompleteDue. DoInit has
 * to come first, because ReceiveSensor needs the model it reads.
 */
#include "objects/postra/postra.h"

#include "objects/postra/joint_table.h"
#include "objects/postra/motion_table.h"
#include "objects/postra/sensor_reading.h"
#include "runtime/comm/events.h"
#include "runtime/comm/messages.h"
#include "runtime/log/osyslog.h"
#include "services/vectors/robot_design.h"

using namespace postra;

bool postra::firstSensorFrame = true;

// The static_cast hands the motion base this object's own tables, so tables_ and getUpKeyFrame
// point into the object itself and a copy would still refer to the original.
POSTRA::POSTRA() : KeyFrameMotion(static_cast<const KeyFrameTables&>(*this)) {}

OStatus POSTRA::DoInit(const OSystemEvent&) {
  if (const OStatus made = AllocateCommandBuffers(kNumJoints, 1); made != oSUCCESS) return made;
  for (int j = 0; j < kNumJoints; ++j) OpenJointPrimitive(j, JointLocator(j));
  RegisterSharedEntries();

  return ReadSensingModel(&model);
}

OStatus POSTRA::DoStart(const OSystemEvent&) {
  Started(Cntrl, Sensor);
  return oSUCCESS;
}

OStatus POSTRA::DoStop(const OSystemEvent&) {
  Stopped(Cntrl, Sensor);
  return oSUCCESS;
}

void POSTRA::RegisterMotions() {
  using Row = MotionEngine::Row;
  Row rows[std::size(kRegistrations)];
  for (size_t r = 0; r < std::size(kRegistrations); ++r) {
    const Registration& g = kRegistrations[r];
    rows[r] = Row{g.from, g.to, g.name, nullptr, g.toParam};
  }
  SendRegistrationBatch(rows, std::size(rows), true);
}

// An unknown name returns before anything changes, leaving the previous motion state and echo as
// they were.
bool POSTRA::StartMotion(const KinexMessage& command) {
  const MotionEntry* entry = FindMotion(command.name);
  if (entry == nullptr) return false;
  BeginMotion(entry->motionIndex, measuredPose, attitudeClass);
  for (int k = 0; k < 3; ++k) {
    echo.fromParam[k] = kUnspecified;
    echo.toParam[k] = entry->toParam[k];
  }
  // Another engine may have set these joints' gains since our last motion.
  gains.Forget();
  return true;
}

int POSTRA::ReceiveCntrl(void* message) {
  if (ReceiveCommand(*static_cast<const ONotifyMessage*>(message))) {
    FollowUpCommand();
  }
  return 0;
}

int POSTRA::ReceiveSensor(void* message) {
  ONotifyEvent event;
  // A refused notification leaves the event empty: nothing to read and nothing to hand back.
  (void)Sensor.NotifyHandler(*static_cast<const ONotifyMessage*>(message), &event);
  const RCRegion* region = event.NumOfData() > 0 ? event.RCData(0) : nullptr;
  SensorReading reading;
  if (region != nullptr && ReadSensorFrame(region->Base(), region->Size(), model, &reading)) {
    // Number of the frame's newest sample: a first sample 100 with 4 samples gives 103.
    lastFrame = reading.frameNumber + reading.frameCount - 1;
    measuredPose.duration = static_cast<uint32_t>(reading.frameNumber);
    for (int j = 0; j < kNumJoints; ++j) measuredPose.angle[j] = reading.angle[j];
    PushAccelerations(reading.accel[0], reading.accel[1], reading.accel[2]);
    attitudeClass = ClassifyAccelerations();
    // The flag drops only after a hold was tried with an observer ready, so sensor frames arriving
    // earlier leave it set.
    if (firstSensorFrame && Effector.IsAnyReady() != 0) {
      HoldMeasuredPose();
      firstSensorFrame = false;
    }
  } else {
    osyslog(motion_engine::kLogPriority, "%s", " ---- Error! POSTRA::ReceiveSensor()");
    osyslog(motion_engine::kLogPriority, "%s", "  OSensorFrameVectorData is too short.");
  }
  // Sent on both paths, so that an unreadable frame does not keep the next one from coming.
  SendReadyBestEffort(Sensor, objcommASSERT_READY);
  return 0;
}

// Until the first motion the joints hold where they are, without force.
void POSTRA::HoldMeasuredPose() {
  for (JointCommandBuffer& b : buffer) {
    if (b.IsFree()) {
      const int32_t n = b.MaxFrames();
      for (int32_t f = 0; f < n; ++f) {
        for (int j = 0; j < kNumJoints; ++j) b.SetJointValue(j, f, measuredPose.angle[j], 0, 0, 0);
      }
      b.SetFrameCount(n);
      // A failed send prints its own lines; the buffer comes back free and is filled anew.
      (void)b.Send(&Effector);
      SetFrameNumber(lastFrame + n + n);
    }
    // Data dropped before it went and a failed send print their own lines; the next ready goes on.
    (void)Effector.NotifyObservers();
  }
}

// Stops when the buffer is full or the motion ends, so fewer than maxFrames may come back. NToFD,
// for example, ends on its 188th frame, where 188 * 8 = 1504 ms first exceeds 1500.
int32_t POSTRA::FillFrames(JointCommandBuffer& b, int32_t maxFrames) {
  int32_t written = 0;
  while (written < maxFrames && busy == Busy::kRunning) {
    JointCommand frame[kNumJoints];
    const bool last = NextFrame(measuredPose, attitudeClass, written + 1 == maxFrames, frame);
    for (int j = 0; j < kNumJoints; ++j) {
      b.SetJointValue(j, written, frame[j].angle, frame[j].p, frame[j].i, frame[j].d);
    }
    ++written;
    if (last) busy = Busy::kCompleteDue;
  }
  return written;
}
