/*
 * Drives the two tail joints: commands pick a motion, sensor frames supply the measured angles and
 * the clock, and free command buffers take the angles that NextTailFrame works out. `tail` carries
 * the motion between these entries, while `busy` and `abort` decide whether GenerateFrames fills
 * frames before it sends the results that are due. DoInit must read the robot model first, because
 * DoStart and DoStop test it too.
 */
#include "objects/swayka/swayka.h"

#include <cstring>
#include <iterator>

#include "runtime/comm/events.h"
#include "runtime/comm/messages.h"
#include "runtime/log/osyslog.h"
#include "runtime/shm/rc_region.h"
#include "services/vectors/robot_design.h"
#include "services/vectors/sensor_frame_view.h"
#include "services/velor/velor_api.h"

namespace {

// Indexed by joint number, the same number FillFrames passes to SetJointValue, so this order must
// match that of the frame's `angle` array.
constexpr const char* kJointLocators[SWAYKA::kNumJoints] = {"PRM:/r6/c1-Joint2:j1",
                                                            "PRM:/r6/c2-Joint2:j2"};

struct Registration {
  const char* name;
  const char* from;
  const char* to;
};

// clang-format off
constexpr Registration kFirstBatch[] = {
    {"NToHome", "oNeutral", "oHome"},          {"NToStay", "oNeutral", "oStay"},
    {"HomeToStay", "oHome", "oStay"},          {"StayToHome", "oStay", "oHome"},
    {"oMoving", "oStay", "oStay"},             {"StayToSwing", "oStay", "oSwinging"},
    {"SwingToStay", "oSwinging", "oStay"},     {"oSwinging", "oSwinging", "oSwinging"},
};
// clang-format on
// clang-format off
constexpr Registration kSecondBatch[] = {
    {"StayToStand", "oStay", "oStanding"},     {"StayToSit", "oStay", "oSitting"},
    {"StayToSleep", "oStay", "oSleeping"},     {"StayToStation", "oStay", "oStation"},
    {"StandToStay", "oStanding", "oStay"},     {"SitToStay", "oSitting", "oStay"},
    {"SleepToStay", "oSleeping", "oStay"},     {"StationToStay", "oStation", "oStay"},
};
// clang-format on

}  // namespace

OStatus SWAYKA::DoInit(const OSystemEvent&) {
  const OStatus status = ReadSensingModel(&model);
  if (status != oSUCCESS) return status;
  if (model == kSensingModelQbx120) return oSUCCESS;  // no tail: nothing is opened or offered
  // Allocation comes before the primitives and the services, so when it fails DoInit returns with
  // nothing opened or registered.
  if (const OStatus made = AllocateCommandBuffers(kNumJoints, 1); made != oSUCCESS) return made;
  for (int32_t j = 0; j < kNumJoints; ++j) OpenJointPrimitive(j, kJointLocators[j]);
  RegisterSharedEntries();
  return oSUCCESS;
}

OStatus SWAYKA::DoStart(const OSystemEvent&) {
  if (model == kSensingModelQbx120) return oSUCCESS;
  Started(Cntrl, Sensor);
  return oSUCCESS;
}

OStatus SWAYKA::DoStop(const OSystemEvent&) {
  if (model == kSensingModelQbx120) return oSUCCESS;
  Stopped(Cntrl, Sensor);
  return oSUCCESS;
}

// Two batches: the first at once, the second at the Register subject's next ready; never again.
void SWAYKA::RegisterMotions() {
  // Returning here leaves the count unchanged, so the pending batch is tried again at the next
  // call.
  if (Register.IsAnyReady() == 0) return;
  using Row = MotionEngine::Row;
  Row rows[8];
  const bool second = registrationCount == 1;
  if (registrationCount <= 1) {
    const Registration* batch = second ? kSecondBatch : kFirstBatch;
    // The batch pointer has lost its table's length, so both tables must hold as many entries as
    // `rows`, eight. Row takes from, to, name, whereas the tables list the name first.
    for (size_t r = 0; r < std::size(rows); ++r) {
      rows[r] = Row{batch[r].from, batch[r].to, batch[r].name, nullptr, nullptr};
    }
    SendRegistrationBatch(rows, std::size(rows), second);
  }
  registrationCount += 1;
}

bool SWAYKA::StartMotion(const KinexMessage& command) {
  const int32_t index = swayka::LookUpTailMotion(command.name);
  if (index < 0) return false;
  tail.Start(index, command.customBlock, echo.customBlock);
  return true;
}

int SWAYKA::ReceiveCntrl(void* message) {
  if (ReceiveCommand(*static_cast<const ONotifyMessage*>(message))) {
    FollowUpCommand();
  }
  return 0;
}

int SWAYKA::ReceiveSensor(void* message) {
  ONotifyEvent event;
  // A refused notification leaves the event empty: nothing to read and nothing to hand back.
  (void)Sensor.NotifyHandler(*static_cast<const ONotifyMessage*>(message), &event);
  const RCRegion* region = event.NumOfData() > 0 ? event.RCData(0) : nullptr;
  const SensorFrameView view(region != nullptr ? region->Base() : nullptr,
                             region != nullptr ? region->Size() : 0);
  if (view.Valid() && view.Has(kTailItem[0]) && view.Has(kTailItem[1])) {
    const VectorItemInfo& first = view.Info(0);
    // Number of the vector's last frame: a first number of 100 with 4 frames gives 103. The motion
    // clock uses the tail item's first frame number instead, which goes with the values read at
    // index 0.
    lastFrame = first.frameNumber + first.numFrames - 1;
    tail.measuredFrame = view.Info(kTailItem[0]).frameNumber;
    tail.measuredAngle[0] = view.Value(kTailItem[0], 0);
    tail.measuredAngle[1] = view.Value(kTailItem[1], 0);
  } else {
    osyslog(motion_engine::kLogPriority, "%s", " ---- Error! SWAYKA::ReceiveSensor()");
    osyslog(motion_engine::kLogPriority, "%s", "  OSensorFrameVectorData is too short.");
  }
  // Asserted after a short frame as well, so that one bad vector does not stop the measured angles
  // from being updated.
  SendReadyBestEffort(Sensor, objcommASSERT_READY);
  return 0;
}

int32_t SWAYKA::FillFrames(JointCommandBuffer& b, int32_t n) {
  int32_t written = 0;
  // A frame that writes nothing does not advance `written`, so it must be marked last or the loop
  // would not end. NextTailFrame keeps that rule.
  while (written < n && busy == Busy::kRunning) {
    const swayka::TailFrame frame = swayka::NextTailFrame(tail);
    if (frame.write) {
      b.SetJointValue(0, written, frame.angle[0], 7, 0, 17);
      b.SetJointValue(1, written, frame.angle[1], 10, 0, 24);
      ++written;
    }
    if (frame.last) busy = Busy::kCompleteDue;
  }
  return written;
}

void SWAYKA::GenerateFrames() {
  // A requested abort wins over a running motion: this call fills no frame and goes on to the due
  // results.
  if (abort == Abort::kRequested) {
    abort = Abort::kIncompleteDue;
  } else if (busy == Busy::kRunning) {
    FillFreeBuffers(true, [this](JointCommandBuffer& b, int32_t n) { return FillFrames(b, n); });
  }
  SendDueResults(motion_engine::ResultOrder::kCompleteFirst);
}
