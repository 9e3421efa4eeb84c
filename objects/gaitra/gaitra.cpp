/*
 * Turns motion commands into frames for the twelve leg joints, using a gait engine that DoInit
 * creates. StartMotion sets up the engine and records the motion's state and step target;
 * GenerateFrames then lets the frame maker chosen by that state fill the free command buffers.
 * Sensor frames refresh the paw switches and feed the gait level, which can change the parameter
 * set in the middle of an automatic walk. A parameter set from outside is only stored on arrival
 * and reaches the engine when a walk word asks for it.
 */
#include "objects/gaitra/gaitra.h"

#include <cstring>
#include <iterator>
#include <string_view>

#include "objects/gaitra/gait/gait_engine.h"
#include "objects/gaitra/gait/param_sets.h"
#include "objects/gaitra/walk_word.h"
#include "runtime/comm/events.h"
#include "runtime/comm/messages.h"
#include "runtime/log/osyslog.h"
#include "runtime/shm/rc_region.h"
#include "services/vectors/robot_design.h"
#include "services/vectors/sensor_frame_view.h"
#include "services/velor/velor_api.h"

namespace {

// The position in this table is the joint number passed to OpenJointPrimitive, with three
// consecutive joints for each leg chain, so the rows cannot be reordered on their own.
constexpr const char* kJointLocators[GAITRA2_S::kNumJoints] = {
    "PRM:/r4/c1-Joint2:j1", "PRM:/r4/c1/c2-Joint2:j2", "PRM:/r4/c1/c2/c3-Joint2:j3",
    "PRM:/r2/c1-Joint2:j1", "PRM:/r2/c1/c2-Joint2:j2", "PRM:/r2/c1/c2/c3-Joint2:j3",
    "PRM:/r5/c1-Joint2:j1", "PRM:/r5/c1/c2-Joint2:j2", "PRM:/r5/c1/c2/c3-Joint2:j3",
    "PRM:/r3/c1-Joint2:j1", "PRM:/r3/c1/c2-Joint2:j2", "PRM:/r3/c1/c2/c3-Joint2:j3",
};

// Sensor-frame items of the 12 leg joints, the 3 accelerations and the 4 paw switches.
constexpr int32_t kItemsQbx110[19] = {16, 17, 18, 8,  9,  10, 20, 21, 22, 12,
                                      13, 14, 29, 28, 30, 19, 11, 23, 15};
// Same layout as the table above, with other item numbers: the paw switch of leg 2 is entry 17 in
// both, which is item 23 there and item 22 here.
constexpr int32_t kItemsQbx120[19] = {15, 16, 17, 7,  8,  9,  19, 20, 21, 11,
                                      12, 13, 29, 28, 30, 18, 10, 22, 14};
constexpr int kPawSwitchEntry = 15;

constexpr int32_t kZeroParams[3] = {0, 0, 0};

// Links a motion name to the state that later picks its frame maker. Names may share a state:
// oSWalking, WalkToWS and WSToWalk all run as kStateHoldWalk.
struct LegMotion {
  const char* name;
  int32_t state;
};

// clang-format off
// Compared in this order.
constexpr LegMotion kLegMotions[] = {
    {"oWalking", gaitra::kStateWalk},         {"oSWalking", gaitra::kStateHoldWalk},
    {"oKicking", gaitra::kStateKick},         {"WalkToStand", gaitra::kStateStopWalk},
    {"WSToStand", gaitra::kStateStopSuspend}, {"StandToWalk", gaitra::kStateStartWalk},
    {"StandToWS", gaitra::kStateStartSuspend}, {"WalkToWS", gaitra::kStateHoldWalk},
    {"WSToWalk", gaitra::kStateHoldWalk},     {"NToStand", gaitra::kStateStandUp},
};
// clang-format on

struct Registration {
  const char* name;
  const char* from;
  const char* to;
  const int32_t* fromParam;  // null: unspecified
};

// Only NToStand leaves its starting parameters unspecified; StartMotion echoes kUnspecifiedParam
// for the same motion, so the two must change together.
constexpr Registration kRegistrations[] = {
    {"StandToWalk", "oStanding", "oWalking", kZeroParams},
    {"WalkToStand", "oWalking", "oStanding", kZeroParams},
    {"oWalking", "oWalking", "oWalking", kZeroParams},
    {"oKicking", "oWalking", "oWalking", kZeroParams},
    {"StandToWS", "oStanding", "oWSuspend", kZeroParams},
    {"WSToStand", "oWSuspend", "oStanding", kZeroParams},
    {"oSWalking", "oWSuspend", "oWSuspend", kZeroParams},
    {"WalkToWS", "oWalking", "oWSuspend", kZeroParams},
    {"WSToWalk", "oWSuspend", "oWalking", kZeroParams},
    {"NToStand", "oNeutral", "oStanding", nullptr},
};

// The frame makers write into a command buffer through this.
class BufferWriter final : public gaitra::JointFrameWriter {
 public:
  explicit BufferWriter(JointCommandBuffer& b) : b_(b) {}
  void Write(int32_t joint, int32_t frame, int32_t angle, uint8_t p, uint8_t i,
             uint8_t d) override {
    b_.SetJointValue(joint, frame, angle, p, i, d);
  }

 private:
  // Held by reference, so a writer must not outlive its buffer; MakeInto creates one for a single
  // call.
  JointCommandBuffer& b_;
};

}  // namespace

// Gives sensorItem a usable map from the start; it also stays in force when DoInit reads a model
// that is neither of the two known ones.
GAITRA2_S::GAITRA2_S() { std::memcpy(sensorItem, kItemsQbx110, sizeof sensorItem); }

void GAITRA2_S::LogError(const char* where, const char* detail) {
  osyslog(motion_engine::kLogPriority, "%s", where);
  osyslog(motion_engine::kLogPriority, "%s", detail);
}

OStatus GAITRA2_S::DoInit(const OSystemEvent&) {
  if (const OStatus made = AllocateCommandBuffers(kNumJoints, 1); made != oSUCCESS) return made;
  for (int32_t j = 0; j < kNumJoints; ++j) OpenJointPrimitive(j, kJointLocators[j]);
  RegisterSharedEntries();
  RegisterObserverEntry(&CustomParam, "GAITRA.CustomParam.LocomoParamStruct.O", kCustomParamConnect,
                        kCustomParamNotify);

  // A repeated DoInit keeps the existing engine, and frames_ keeps pointing at it; the settings
  // below are applied again each time.
  if (engine == nullptr) {
    engine = new GaitEngine();
    frames_ = gaitra::LegFrameMaker(engine);
  }
  engine->DisableGravityInput();
  // A failure here is logged but does not stop initialization.
  if (engine->SelectApplyNow(8, 0) != 1) LogError(kDoInitError, "  Fail to Setup LocomParam");
  engine->SelectApply(8, 0);
  engine->SetWalkVelocity(80.0, 0.0);
  engine->SetTurn(0.0, 0.0, 0.0);
  engine->ApplyWalkCommand();
  engine->StartWalking();

  // Read after the engine is set up, so a failed read returns an error with the engine already
  // created and the earlier item map kept.
  const OStatus status = ReadSensingModel(&model);
  if (status != oSUCCESS) return status;
  if (model == kSensingModelQbx110) {
    std::memcpy(sensorItem, kItemsQbx110, sizeof sensorItem);
  } else if (model == kSensingModelQbx120) {
    std::memcpy(sensorItem, kItemsQbx120, sizeof sensorItem);
  }
  return oSUCCESS;
}

OStatus GAITRA2_S::DoStart(const OSystemEvent&) {
  Started(Cntrl, Sensor, CustomParam);
  return oSUCCESS;
}

OStatus GAITRA2_S::DoStop(const OSystemEvent&) {
  Stopped(Cntrl, Sensor, CustomParam);
  return oSUCCESS;
}

void GAITRA2_S::RegisterMotions() {
  using Row = MotionEngine::Row;
  Row rows[std::size(kRegistrations)];
  for (size_t r = 0; r < std::size(kRegistrations); ++r) {
    const Registration& g = kRegistrations[r];
    // A row takes the two postures before the name, whereas the table has the name first.
    rows[r] = Row{g.from, g.to, g.name, g.fromParam, kZeroParams};
  }
  SendRegistrationBatch(rows, std::size(rows), true);
}

void GAITRA2_S::LogUnknownMotion(const char* name) {
  osyslog(motion_engine::kLogPriority, "%s", kReceiveCntrlError);
  osyslog(motion_engine::kLogPriority, "  Motion Name is Unknown. [ %s ]", name);
}

int GAITRA2_S::ReceiveCntrl(void* message) {
  if (ReceiveCommand(*static_cast<const ONotifyMessage*>(message))) {
    // A requested abort also goes through GenerateFrames when nothing is running, since that is
    // where its result gets sent.
    if (busy == Busy::kRunning || abort == Abort::kRequested) GenerateFrames();
  }
  return 0;
}

// Returns false for an unknown name or before the engine exists, and has then changed neither the
// echo nor the running motion.
bool GAITRA2_S::StartMotion(const KinexMessage& command) {
  const LegMotion* motion = nullptr;
  for (const LegMotion& m : kLegMotions) {
    if (std::strcmp(command.name, m.name) == 0) {
      motion = &m;
      break;
    }
  }
  if (motion == nullptr || engine == nullptr) return false;
  const bool standUp = motion->state == gaitra::kStateStandUp;
  for (int k = 0; k < 3; ++k) {
    echo.fromParam[k] = standUp ? kUnspecifiedParam : 0;
    echo.toParam[k] = 0;
  }
  const std::string_view name = command.name;
  // The choice goes by name rather than by state, because motions that share a state need
  // different preparation: oSWalking may carry a walk block, WalkToWS does not look for one.
  if (name == "oWalking" || name == "oSWalking") {
    StartWalkMotion(motion->state, command);
  } else if (name == "oKicking") {
    StartKick(command);
  } else if (name == "WalkToStand" || name == "WSToStand") {
    StartTransition(motion->state, 4);
  } else if (name == "StandToWalk" || name == "StandToWS") {
    StartTransition(motion->state, 0);
  } else if (standUp) {
    // Standing up leaves the engine alone; only the state and the step target are set.
    motionState = motion->state;
    busy = Busy::kRunning;
    stepTarget = 0;
  } else {  // "WalkToWS", "WSToWalk"
    // No set, speed or turn is chosen here, so the engine goes on with those it was last given,
    // unlike in StartTransition.
    motionState = motion->state;
    engine->ApplyWalkCommand();
    engine->StartWalking();
    busy = Busy::kRunning;
    engine->ResetStanceEntries();
    stepTarget = 1;
    stepsDone = 0;
  }
  return true;
}

void GAITRA2_S::StartWalkMotion(int32_t state, const KinexMessage& command) {
  motionState = state;
  gaitra::WalkBlock block;
  // With a walk block, the set, speed and step target all come from the block. Without one, the
  // engine's last settings are used, with a target of 1 for oWalking and 4 for oSWalking.
  if (gaitra::ReadWalkBlock(command.customBlock, &block)) {
    ApplyCommandParam(command.customBlock);
    return;
  }
  engine->ApplyWalkCommand();
  engine->StartWalking();
  busy = Busy::kRunning;
  engine->ResetStanceEntries();
  stepTarget = state == gaitra::kStateWalk ? 1 : 4;
  stepsDone = 0;
}

void GAITRA2_S::StartKick(const KinexMessage& command) {
  // The comparison depends on the numeric order of the state constants. Set 6 at speed 40 gives
  // the kick a walk to start from; otherwise the kick keeps the current walk settings.
  if (motionState < gaitra::kStateStopWalk) {  // no walk set up since start or since NToStand
    engine->SelectApplyNow(6, 0);
    engine->SetWalkVelocity(40.0, 0.0);
    engine->SetTurn(0.0, 0.0, 0.0);
    engine->ApplyWalkCommand();
    engine->StartWalking();
  }
  motionState = gaitra::kStateKick;
  gaitra::WalkBlock block;
  if (gaitra::ReadWalkBlock(command.customBlock, &block)) {
    const double angle = block.kickAngle;
    // Only the type byte, bits 8 to 15, selects the leg; a block with any other type kicks with
    // leg 1, and a command without a block kicks with leg 0 at angle 0.
    if ((block.walkWord & 0xff00) == gaitra::kKickLeg0WalkType) {
      engine->StartKickLeg0(angle);
    } else {
      engine->StartKickLeg1(angle);
    }
  } else {
    engine->StartKickLeg0(0.0);
  }
  engine->StartWalking();
  busy = Busy::kRunning;
  engine->ResetStanceEntries();
  stepTarget = 4;
  stepsDone = 0;
}

// Stops and starts both run set 7 with zero speed and turn. They differ in the step target:
// StartMotion passes 4 for the two stops and 0 for the two starts.
void GAITRA2_S::StartTransition(int32_t state, int32_t target) {
  motionState = state;
  engine->SelectApplyNow(7, 0);
  engine->SetWalkVelocity(0.0, 0.0);
  engine->SetTurn(0.0, 0.0, 0.0);
  engine->ApplyWalkCommand();
  engine->StartWalking();
  busy = Busy::kRunning;
  engine->ResetStanceEntries();
  stepTarget = target;
  stepsDone = 0;
}

// The caller must first have had the block accepted by ReadWalkBlock. Bytes 0 to 3 hold the walk
// word and bytes 4 to 7 the step target; memcpy is used because a byte array need not be aligned
// for int32_t.
void GAITRA2_S::ApplyCommandParam(const uint8_t (&block)[kCustomBlockSize]) {
  std::memcpy(echo.customBlock, block, 12);
  std::memcpy(&walkWord, block, sizeof walkWord);
  engine->ResetStanceEntries();
  // walkWord keeps the word as commanded and only the resolved copy goes to SetWalkType.
  // ReceiveSensor can therefore still recognise an automatic walk and resolve it again when the
  // level changes.
  SetWalkType(gaitra::ResolveAutomaticWalkWord(walkWord, level.Level()));
  engine->ApplyWalkCommand();
  engine->StartWalking();
  busy = Busy::kRunning;
  stepsDone = 0;
  std::memcpy(&stepTarget, block + 4, sizeof stepTarget);
}

// Bits 8 to 15 equal to 0xff, as in 0xff00, select the custom set; other words go through the
// lookup. A refused custom set or an unknown word leaves set, speed and turn as they were.
void GAITRA2_S::SetWalkType(int32_t w) {
  if (((w >> 8) & 0xff) == 0xff) {
    // The custom set: its walk fields count only when the engine took the set.
    if (engine->UseParamSet(&externalSet) != 1) return;
    engine->SetWalkVelocity(externalSet.walkSpeed, externalSet.walkDirection);
    engine->SetTurn(externalSet.turnRate, externalSet.turnCentreLateral,
                    externalSet.turnCentreLongitudinal);
    // 0 lies outside the preset indexes 1 to 15, so a forced setting for one of them counts as a
    // change after the custom set.
    currentSet = 0;
    return;
  }
  gaitra::WalkSetting s;
  if (!gaitra::LookUpWalkSetting(w, &s)) return;
  // The second argument is 1 only when a forced setting really changes the set: forced index 6
  // passes 1 while set 5 is current, but 0 when set 6 already is.
  engine->SelectApply(s.index, s.forced && s.index != currentSet ? 1 : 0);
  currentSet = s.index;
  engine->SetWalkVelocity(s.speed, 0.0);
  engine->SetTurn(s.turnRate, 0.0, 0.0);
}

int GAITRA2_S::ReceiveSensor(void* message) {
  ONotifyEvent event;
  // A refused notification leaves the event empty: nothing to read and nothing to hand back.
  (void)Sensor.NotifyHandler(*static_cast<const ONotifyMessage*>(message), &event);
  const RCRegion* region = event.NumOfData() > 0 ? event.RCData(0) : nullptr;
  const SensorFrameView view(region != nullptr ? region->Base() : nullptr,
                             region != nullptr ? region->Size() : 0);
  bool whole = view.Valid();
  // Only the paw switch items are read below, so only these four are checked; the loop ends at the
  // first one absent.
  for (int leg = 0; leg < 4 && whole; ++leg) whole = view.Has(sensorItem[kPawSwitchEntry + leg]);
  if (!whole || engine == nullptr) {
    LogError(" ---- Error! GAITRA2_S::ReceiveSensor()", "  OSensorFrameVectorData is too short.");
  } else {
    const VectorItemInfo& first = view.Info(0);
    firstFrame = first.frameNumber;
    // Inclusive: a first frame 100 with 4 frames ends at 103.
    lastFrame = first.frameNumber + first.numFrames - 1;
    for (int leg = 0; leg < 4; ++leg)
      footSwitch[leg] = view.Value(sensorItem[kPawSwitchEntry + leg], 0);
    double phase[4];
    for (int leg = 0; leg < 4; ++leg) phase[leg] = engine->LegPhase(leg);
    // OnSensorFrame stands first in the condition so that the level takes its samples during every
    // walk type, not just automatic ones. A new set is chosen only at a cycle wrap, and the step
    // count goes on.
    if (level.OnSensorFrame(cycleTime, phase, footSwitch) &&
        (walkWord & 0xff00) == gaitra::kAutomaticWalkType) {
      SetWalkType(gaitra::ResolveAutomaticWalkWord(walkWord, level.Level()));
    }
  }
  // Sent after a refused frame too; otherwise the subject would wait for a ready and deliver no
  // further frames.
  SendReadyBestEffort(Sensor, objcommASSERT_READY);
  return 0;
}

int GAITRA2_S::ReceiveCustomParam(void* message) {
  ONotifyEvent event;
  // A refused notification leaves the event empty: nothing to read and nothing to hand back.
  (void)CustomParam.NotifyHandler(*static_cast<const ONotifyMessage*>(message), &event);
  const RCRegion* region = event.NumOfData() > 0 ? event.RCData(0) : nullptr;
  LocomoParamStruct received;
  const bool whole =
      region != nullptr && region->Base() != nullptr && region->Size() >= sizeof(LocomoParamStruct);
  if (whole)
    std::memcpy(static_cast<void*>(&received), region->Base(),
                offsetof(LocomoParamStruct, padding));
  // The engine reads the set in use every frame, so a set it could not walk with never enters it.
  if (whole && ParamSetIsUsable(received)) {
    // Copied only once the local copy has passed the check, so a refused set leaves the last
    // accepted one in place. The copy stops at the padding member.
    std::memcpy(static_cast<void*>(&externalSet), &received, offsetof(LocomoParamStruct, padding));
  } else {
    LogError(" ---- Error! GAITRA2_S::ReceiveCustomParam()", "  LocomoParamStruct is refused.");
  }
  SendReadyBestEffort(CustomParam, objcommASSERT_READY);
  return 0;
}

void GAITRA2_S::GenerateFrames() {
  // An abort before any motion has run has no frame maker to end it: it is reported at once.
  if (abort == Abort::kRequested && !gaitra::HasFrameMaker(motionState)) {
    abort = Abort::kIncompleteDue;
  }
  // Without a ready effector no frames are made, but results that are due still go out below.
  if (Effector.IsAnyReady() != 0) {
    FillFreeBuffers(false, [this](JointCommandBuffer& b, int32_t n) {
      return MakeFrames(&b == &buffer[0] ? 0 : 1, n);
    });
  }
  SendDueResults(motion_engine::ResultOrder::kIncompleteFirst);
}

// The state picks the maker: a kick shares the walk maker, and each pair of start or stop motions
// shares one. An unknown state makes 0 frames.
int32_t GAITRA2_S::MakeFrames(int32_t index, int32_t n) {
  switch (motionState) {
    case gaitra::kStateStandUp: return MakeNToStandFrames(index, n);
    case gaitra::kStateStopWalk:
    case gaitra::kStateStopSuspend: return MakeStopWalkFrames(index, n);
    case gaitra::kStateWalk:
    case gaitra::kStateKick: return MakeWalkFrames(index, n);
    case gaitra::kStateStartWalk:
    case gaitra::kStateStartSuspend: return MakeStartWalkFrames(index, n);
    case gaitra::kStateHoldWalk: return MakeWSWalkFrames(index, n);
    default: return 0;
  }
}

// Common path of the five makers below, which differ only in the member function they pass; it
// hands over this object's fields and a writer for the chosen buffer.
template <class Maker>
int32_t GAITRA2_S::MakeInto(int32_t index, int32_t n, Maker maker) {
  // Guards the buffer access: an index other than 0 or 1 makes no frames.
  if (index != 0 && index != 1) return 0;
  BufferWriter out(buffer[index]);
  return (frames_.*maker)(Fields(), out, n);
}

int32_t GAITRA2_S::MakeNToStandFrames(int32_t index, int32_t n) {
  return MakeInto(index, n, &gaitra::LegFrameMaker::MakeNToStandFrames);
}

int32_t GAITRA2_S::MakeStartWalkFrames(int32_t index, int32_t n) {
  return MakeInto(index, n, &gaitra::LegFrameMaker::MakeStartWalkFrames);
}

int32_t GAITRA2_S::MakeStopWalkFrames(int32_t index, int32_t n) {
  return MakeInto(index, n, &gaitra::LegFrameMaker::MakeStopWalkFrames);
}

int32_t GAITRA2_S::MakeWalkFrames(int32_t index, int32_t n) {
  return MakeInto(index, n, &gaitra::LegFrameMaker::MakeWalkFrames);
}

// Serves oSWalking as well as the two changes between walking and suspended walking, since all
// three carry kStateHoldWalk.
int32_t GAITRA2_S::MakeWSWalkFrames(int32_t index, int32_t n) {
  return MakeInto(index, n, &gaitra::LegFrameMaker::MakeWSWalkFrames);
}
