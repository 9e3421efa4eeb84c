/*
 * Plays queued command vectors on the joints, keeps a small simulated world and answers controls,
 * sensor reads and camera frames from the two. QueueCommandVector checks a vector and spreads its
 * items over one queue per joint. Tick then takes one frame from each queue, steps the joints,
 * samples the sensors and returns the handles of the vectors that are played out. Scenario events
 * change the world, the pushes and the camera's scene between ticks, and WriteSensorFrame and
 * RenderCameraFrame read what the ticks left behind.
 */
#include "host/robot/simulated_robot.h"

#include <cmath>
#include <cstring>

#include "host/robot/camera_scene.h"
#include "services/vectors/vector_layout.h"
#include "services/velor/control_numbers.h"

namespace host::robot {

namespace {

// Results other than 0, which stands for success.
constexpr int32_t kUnknownLocator = 16;
constexpr int32_t kBadRequest = 4;
constexpr int32_t kUnsupported = 21;
constexpr double kPi = 3.14159265358979323846;

int32_t Micro(double v) { return static_cast<int32_t>(std::lround(v)); }

}  // namespace

SimulatedRobot::SimulatedRobot(const Model& model, std::ostream* trace)
    : model_(model), trace_(trace) {
  // The joints get their entries here, and the rest of the code takes an id found in joints_ as
  // proof that it names a joint. An entry made for any other id would break that check.
  for (const Primitive& p : model_.primitives)
    if (p.kind == Kind::Joint) joints_[p.id] = JointState{};
  // Each sample slot has room for every sensor item, so the slots can be indexed by item number
  // once that number is checked against sensorItems.
  for (auto& samples : frame_) samples.assign(static_cast<size_t>(model_.sensorItems), {0, 0});
  if (trace_.enabled()) trace_.WriteLine("tick,kind,subject,a,b,c,d,e,f");
}

int32_t SimulatedRobot::Open(const std::string& locator, int32_t* id) const {
  const Primitive* p = model_.ByLocator(locator);
  if (p == nullptr) return kUnknownLocator;
  *id = p->id;
  return 0;
}

const JointState* SimulatedRobot::Joint(int32_t id) const {
  auto it = joints_.find(id);
  return it == joints_.end() ? nullptr : &it->second;
}

namespace {

// What each control takes, checked before it acts: the request's least size, the answer's size
// and whether the request's first word names a joint of the model. The calibrations check their
// own records (simulated_robot_calibration.cpp).
struct ControlRule {
  int32_t command;
  size_t leastSize;
  size_t answerSize;
  bool joint;
};
// A control without a row is answered with kUnsupported before Act sees it, so a new case in Act
// needs a row here too. The rows marked as joint controls must ask for at least 4 bytes, because
// Control reads the id from them.
constexpr ControlRule kControlRules[] = {
    {velor::kEnableJointGain, 4, 0, true},
    {velor::kDisableJointGain, 4, 0, true},
    {velor::kSetDefaultJointGain, 4, 0, true},
    {velor::kSetJointGain, sizeof(OJointGainRecord), 0, true},
    {velor::kRegisterDefaultJointGain, sizeof(OJointGainRecord), 0, true},
    {velor::kGetJointGain, sizeof(OJointGainRecord), sizeof(OJointGainRecord), true},
    {velor::kGetDefaultJointGain, sizeof(OJointGainRecord), sizeof(OJointGainRecord), true},
    {velor::kGetJointValue, 4, sizeof(OJointValue), true},
    {velor::kNewSyncKey, 0, 4, false},
    {velor::kCalibrateLinear1, 0, 0, false},
    {velor::kCalibrateLinear2, 0, 0, false},
    {velor::kCalibrateLinear1P4, 0, 0, false},
    {velor::kSetCdtVector, 4, 0, false},
    {velor::kCancelSyncKey, 0, 0, false},
    {velor::kDisableSaveEeprom, 0, 0, false},
    {velor::kSaveErrorFactor, 0, 0, false},
};

const ControlRule* RuleOf(int32_t command) {
  for (const ControlRule& rule : kControlRules)
    if (rule.command == command) return &rule;
  return nullptr;
}

}  // namespace

// Verify, then act: the request, the answer's room and the joint are checked against the
// control's rule before anything changes.
int32_t SimulatedRobot::Control(int32_t command, const uint8_t* data, size_t size, uint8_t* answer,
                                size_t answerSize) {
  const ControlRule* rule = RuleOf(command);
  if (rule == nullptr) return kUnsupported;
  if (size < rule->leastSize || answerSize < rule->answerSize) return kBadRequest;
  JointState* j = nullptr;
  if (rule->joint) {
    int32_t id;
    std::memcpy(&id, data, 4);
    auto it = joints_.find(id);
    if (it == joints_.end()) return kBadRequest;
    j = &it->second;
  }
  // The joint pointer is null for controls whose rule names no joint; their cases in Act must not
  // use it.
  return Act(command, data, size, j, answer);
}

int32_t SimulatedRobot::Act(int32_t command, const uint8_t* data, size_t size, JointState* j,
                            uint8_t* answer) {
  switch (command) {
    case velor::kEnableJointGain:
    case velor::kDisableJointGain: j->gains.enabled = command == velor::kEnableJointGain; return 0;
    // Only the six values are copied, so a joint that was disabled stays disabled with its default
    // gains.
    case velor::kSetDefaultJointGain:
      std::memcpy(j->gains.value, j->defaults.value, sizeof j->gains.value);
      return 0;
    case velor::kSetJointGain:
    case velor::kRegisterDefaultJointGain: {
      OJointGainRecord r;
      std::memcpy(&r, data, sizeof r);
      // Setting changes the gains the servo runs on now; registering changes only the defaults,
      // which take effect when kSetDefaultJointGain copies them.
      JointGains& target = command == velor::kSetJointGain ? j->gains : j->defaults;
      std::memcpy(target.value, r.value, sizeof target.value);
      return 0;
    }
    case velor::kGetJointGain:
    case velor::kGetDefaultJointGain: {
      // The record starts zeroed and takes its id from the request, so the answer holds nothing
      // left over from the stack.
      OJointGainRecord r{};
      std::memcpy(&r.primitiveID, data, 4);
      const JointGains& source = command == velor::kGetJointGain ? j->gains : j->defaults;
      std::memcpy(r.value, source.value, sizeof r.value);
      std::memcpy(answer, &r, sizeof r);
      return 0;
    }
    case velor::kGetJointValue: {
      OJointValue v{{j->measured, j->drive, j->command, 0}};
      std::memcpy(answer, &v, sizeof v);
      return 0;
    }
    case velor::kNewSyncKey: {
      // The key is the same at every request, and nothing is stored for it here.
      uint32_t key = 0x0001FFFFu;
      std::memcpy(answer, &key, 4);
      return 0;
    }
    case velor::kCalibrateLinear1:
    case velor::kCalibrateLinear2:
    case velor::kCalibrateLinear1P4: return Calibrate(command, data, size);
    case velor::kSetCdtVector: return ApplyColourTables(data, size);
    default: return 0;  // the controls that change nothing here
  }
}

// The engine may still write its vector while it is checked here: the header and each item info
// are copied once, and only the copies are checked and followed. The frames' bytes are read when
// they play, at the offset checked now, so a changed offset or count cannot move a read.
bool SimulatedRobot::QueueCommandVector(uint64_t handle, const void* base, size_t regionSize) {
  // The header must fit before it can be read. The region has to stay readable after this call
  // returns, because the queues keep pointers into it until Tick has played the frames.
  if (base == nullptr || regionSize < vec::kHeaderSize) return false;
  const auto h = vec::ReadOnce<VectorDataHeader>(base);
  if (h.type != vec::kTypeCommand || h.infoOffset != vec::kHeaderSize ||
      h.infoSize != vec::kItemInfoSize || h.numItems < 0 || h.numItemsInUse < 0 ||
      h.numItemsInUse > h.numItems ||
      vec::kHeaderSize + vec::kItemInfoSize * static_cast<uint64_t>(h.numItems) > regionSize)
    return false;
  // Check every item before queueing any, so a malformed vector leaves nothing behind.
  std::vector<std::pair<int32_t, Queued>> items;
  int frames = 0;
  // Counts the vectors queued since the start, not the place in pending_, so it stays right when
  // finished vectors leave the front. With pendingBase_ 5 and two vectors waiting, the new one
  // gets 7.
  size_t index = pendingBase_ + pending_.size();
  for (int i = 0; i < h.numItemsInUse; ++i) {
    const auto info = vec::ReadOnce<VectorItemInfo>(vec::ItemInfo(base, i));
    // The sum is made in 64 bits, so a large dataOffset cannot wrap round and pass as inside the
    // region.
    if (info.numFrames < 0 || info.numFrames > 16 || info.frameSize != vec::kCommandFrameSize ||
        static_cast<uint64_t>(info.dataOffset) +
                vec::kCommandFrameSize * static_cast<uint64_t>(info.numFrames) >
            regionSize)
      return false;
    // Items for ids that are not joints are checked like the others but not played, and their
    // frames are not counted, or the vector would never finish.
    if (joints_.count(info.primitiveID) == 0 || info.numFrames == 0) continue;
    items.push_back(
        {info.primitiveID,
         {index, static_cast<const uint8_t*>(base) + info.dataOffset, info.numFrames, 0}});
    frames += info.numFrames;
  }
  // Items for a joint that is already busy wait behind its earlier ones: two items of 4 and 3
  // frames for one joint take 7 ticks.
  for (auto& [id, queued] : items) queues_[id].push_back(queued);
  // A vector with nothing to play is entered too, with 0 frames left, so that Tick still returns
  // its handle.
  pending_.push_back({handle, frames});
  return true;
}

// Plays one tick. The order matters: commands are taken before the joints step, the joints step
// before they are traced and sampled, and tick_ moves on last, so the trace and the samples belong
// to the tick just played.
std::vector<uint64_t> SimulatedRobot::Tick() {
  // A full frame is wrapped only when the next tick starts, so it can be read whole in between.
  if (samples_ == kSamplesPerFrame) samples_ = 0;
  if (samples_ == 0) frameStart_ = tick_;
  for (auto& [id, queue] : queues_) {
    if (queue.empty()) continue;
    Queued& q = queue.front();
    OCommandFrame frame;
    std::memcpy(&frame, q.frames + vec::kCommandFrameSize * static_cast<uint32_t>(q.next),
                sizeof frame);
    JointState& j = joints_[id];
    j.command = frame.value;
    j.commanded = true;
    // Turns the running number back into a place in pending_: number 7 with pendingBase_ 5 is
    // entry 2. The entry is still there, since a vector leaves only when it has no frames left.
    --pending_[q.pending - pendingBase_].framesLeft;
    if (++q.next == q.count) queue.pop_front();
  }
  for (auto& [id, j] : joints_) j.Step();
  if (trace_.enabled()) {
    for (const Primitive& p : model_.primitives) {
      if (p.kind != Kind::Joint) continue;
      const JointState& j = joints_[p.id];
      // Joints that have never been commanded are left out of the trace.
      if (!j.commanded) continue;
      trace_.Begin(tick_, "play").Add(p.locator).Add(j.command).Add(j.measured).Add(j.drive);
      trace_.Add(j.gains.value[0]).Add(j.gains.value[1]).Add(j.gains.value[2]).End();
    }
  }
  std::vector<uint64_t> finished;
  // Handles are returned in the order the vectors were queued. One that finishes early waits until
  // those before it are done, and several may be returned in one tick.
  while (!pending_.empty() && pending_.front().framesLeft == 0) {
    finished.push_back(pending_.front().handle);
    pending_.pop_front();
    ++pendingBase_;
  }
  Sample();
  ++tick_;
  return finished;
}

// Drive is 0 for everything but joints, and unassigned items read as 0 in both values.
int32_t SimulatedRobot::SensorValue(const Primitive& p, int16_t* drive) const {
  *drive = 0;
  switch (p.kind) {
    case Kind::Joint: {
      const JointState& j = joints_.at(p.id);
      *drive = j.drive;
      return j.measured;
    }
    case Kind::Paw: return world_.pawDown[p.axis] ? 1 : 0;
    case Kind::Distance: return world_.distanceUm;
    // The three axes share one gravity vector. With roll 90 and pitch 0, A is 0, B is -kGravity
    // and C is 0, within rounding.
    case Kind::Acceleration: {
      double roll = world_.rollDeg * kPi / 180.0;
      double pitch = world_.pitchDeg * kPi / 180.0;
      // Gravity in the body frame: A forward, B left, C up. Upright reads C = -g, the attitude
      // the posture engine's get-up ends in; nose down (pitch > 0) gives A > 0, right side down
      // (roll > 0) gives B < 0.
      if (p.axis == 0) return Micro(kGravity * std::sin(pitch));
      if (p.axis == 1) return Micro(-kGravity * std::cos(pitch) * std::sin(roll));
      return Micro(-kGravity * std::cos(pitch) * std::cos(roll));
    }
    default: return 0;
  }
}

// Fills the slot at samples_ and moves on. Tick has to wrap samples_ first, or a full frame would
// be written past its end.
void SimulatedRobot::Sample() {
  auto& samples = frame_[samples_];
  for (const Primitive& p : model_.primitives) {
    // The camera has item -1 and so no place in the frame.
    if (p.item < 0 || p.item >= model_.sensorItems) continue;
    int16_t drive = 0;
    int32_t value = SensorValue(p, &drive);
    samples[static_cast<size_t>(p.item)] = {value, drive};
  }
  ++samples_;
}

// Copies every slot, whether or not this frame has reached it. Called before the last slot is
// filled, it would mix in samples of the frame before, under the number of the new one.
int64_t SimulatedRobot::WriteSensorFrame(void* base) const {
  VectorDataHeader* h = vec::Header(base);
  h->numItemsInUse = model_.sensorItems;
  for (const Primitive& p : model_.primitives) {
    if (p.item < 0 || p.item >= model_.sensorItems) continue;
    // The offset comes from the layout this vector was made with, never from the region, which
    // the observers map too; the item info is written whole.
    const uint32_t offset = vec::SensorDataOffset(static_cast<uint32_t>(model_.sensorItems),
                                                  static_cast<uint32_t>(p.item));
    VectorItemInfo* info = vec::ItemInfo(base, p.item);
    info->dataType = 0;
    info->primitiveID = p.id;
    // The frame is numbered by the tick of its first sample.
    info->frameNumber = static_cast<int32_t>(frameStart_);
    info->numFrames = kSamplesPerFrame;
    info->frameSize = vec::kSensorFrameSize;
    info->dataOffset = offset;
    info->dataSize = vec::kSensorItemDataSize;
    uint8_t* out = static_cast<uint8_t*>(base) + offset;
    for (int s = 0; s < kSamplesPerFrame; ++s) {
      const SampleValue& v = frame_[s][static_cast<size_t>(p.item)];
      // Value goes to bytes 0 to 3 and drive to bytes 6 and 7; the other bytes stay 0.
      uint8_t record[vec::kSensorFrameSize] = {};
      std::memcpy(record, &v.value, 4);
      std::memcpy(record + 6, &v.drive, 2);
      std::memcpy(out + vec::kSensorFrameSize * static_cast<uint32_t>(s), record, sizeof record);
    }
  }
  return frameStart_;
}

// These verbs must match the branches of Apply, which refuses any other.
bool SimulatedRobot::Owns(const std::string& verb) {
  return verb == "attitude" || verb == "paw" || verb == "distance" || verb == "push" ||
         IsSceneVerb(verb);
}

// The request names the colour table vector by its region id; the tables are read from the
// region only when it is attached here and large enough for the vector.
int32_t SimulatedRobot::ApplyColourTables(const uint8_t* data, size_t size) {
  if (size < 4 || !regionReader_) return kBadRequest;
  int32_t id;
  std::memcpy(&id, data, 4);
  size_t regionSize = 0;
  const uint8_t* vector = regionReader_(id, &regionSize);
  if (vector == nullptr || !camera_.ApplyTables(vector, regionSize)) return kBadRequest;
  return 0;
}

// Gives 0, the angle at rest, when the model has no joint at the locator.
int32_t SimulatedRobot::MeasuredAngle(const char* locator) const {
  const Primitive* p = model_.ByLocator(locator);
  const JointState* j = p == nullptr ? nullptr : Joint(p->id);
  return j == nullptr ? 0 : j->measured;
}

int64_t SimulatedRobot::RenderCameraFrame(uint8_t* vector) {
  // Tilt comes first, then pan. The measured angles include a push, so pushing the head moves the
  // picture as well.
  camera_.SetView(MeasuredAngle("PRM:/r1/c1-Joint2:j1"), MeasuredAngle("PRM:/r1/c1/c2-Joint2:j2"));
  // Tick has already moved tick_ on, so the joints stand as the tick before it left them.
  const int64_t frame = tick_ - 1;
  camera_.Render(static_cast<int32_t>(frame), vector);
  return frame;
}

// Only push depends on the model, as its joint must exist there; for other verbs the result is
// empty, which means no error.
std::string SimulatedRobot::Check(const Model& model, const scenario::Event& event) {
  if (event.verb != "push") return "";
  const Primitive* p = model.ByLocator(event.Arg("joint"));
  if (p != nullptr && p->kind == Kind::Joint) return "";
  return scenario::KeyError("push", "joint", "a joint locator of the " + model.design,
                            event.Arg("joint"));
}

bool SimulatedRobot::Apply(const scenario::Event& event) {
  const std::string& verb = event.verb;
  // The number readers throw on text that is no number or out of range, and the catch below turns
  // that into a refusal.
  try {
    if (verb == "attitude") {
      world_.rollDeg = std::stod(event.Arg("roll"));
      world_.pitchDeg = std::stod(event.Arg("pitch"));
    } else if (verb == "paw") {
      const std::string& leg = event.Arg("leg");
      const std::string& state = event.Arg("state");
      if (state != "up" && state != "down") return false;
      bool down = state == "down";
      if (leg == "all") {
        for (bool& paw : world_.pawDown) paw = down;
      } else {
        int n = std::stoi(leg);
        // The length test refuses text that stoi reads only in part or in another spelling, such
        // as 1x or 01.
        if (n < 0 || n > 3 || leg.size() != 1) return false;
        world_.pawDown[n] = down;
      }
    } else if (verb == "distance") {
      // Millimetres become whole micrometres: 120.5 is stored as 120500.
      world_.distanceUm = Micro(std::stod(event.Arg("mm")) * 1000.0);
    } else if (IsSceneVerb(verb)) {
      if (!ApplySceneEvent(camera_, event)) return false;
    } else if (verb == "push") {
      const Primitive* p = model_.ByLocator(event.Arg("joint"));
      if (p == nullptr || p->kind != Kind::Joint) return false;
      joints_[p->id].push = static_cast<int32_t>(std::stol(event.Arg("offset")));
      // The measured angle follows at once, so a read before the next tick already shows the push;
      // the drive changes only when the joint steps.
      joints_[p->id].measured = joints_[p->id].tracked + joints_[p->id].push;
    } else {
      return false;
    }
  } catch (const std::exception&) {
    return false;
  }
  // Reached only by events that were applied, so refused ones leave no trace line.
  TraceEvent(event);
  return true;
}

void SimulatedRobot::TraceEvent(const scenario::Event& event) {
  if (trace_.enabled()) trace_.Begin(tick_, "event").Add(event.verb).Add(event.text).End();
}

}  // namespace host::robot
