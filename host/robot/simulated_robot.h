// The simulated robot's world and clock, without any messaging: the host object (OVirtualRobot)
// feeds it command vectors, control requests and scenario events and asks it for sensor frames.
//
// Time is counted in 8 ms ticks, shared with the camera: tick k plays at virtual time 8k ms. Each
// tick plays one frame per joint from the command vectors received, in arrival order, then steps
// every joint's servo model (joint_state.h) and records one sensor sample. Every fourth tick
// completes a sensor frame of four samples.
//
// Ownership: a command vector's region stays the sender's; the robot reads it until every frame of
// it has played and then reports it in Tick()'s list of finished vectors, so the host can hand the
// region back at once.
#pragma once

#include <cstdint>
#include <deque>
#include <functional>
#include <map>
#include <ostream>
#include <string>
#include <vector>

#include "host/robot/camera.h"
#include "host/robot/joint_state.h"
#include "host/robot/robot_model.h"
#include "host/robot/trace_writer.h"
#include "host/scenario/scenario.h"

namespace host::robot {

inline constexpr int kTickMs = 8;
inline constexpr int kSamplesPerFrame = 4;
inline constexpr int32_t kGravity = 9806650;  // micrometres per second squared

struct World {
  double rollDeg = 0;
  double pitchDeg = 0;
  bool pawDown[4] = {true, true, true, true};
  int32_t distanceUm = 1000000;
};

class SimulatedRobot {
 public:
  SimulatedRobot(const Model& model, std::ostream* trace);

  const Model& model() const { return model_; }
  int64_t tick() const { return tick_; }

  // Open: 0 with the primitive id, or 16 for a locator the model does not have.
  [[nodiscard]] int32_t Open(const std::string& locator, int32_t* id) const;
  // A control request on the virtual robot; returns its status and fills the answer: 21 for a
  // control the robot does not know, 4 for a request shorter than the control takes, an answer
  // with less room than it gives, or a joint the model does not have, before anything changes.
  [[nodiscard]] int32_t Control(int32_t command, const uint8_t* data, size_t size, uint8_t* answer,
                                size_t answerSize);

  // Queues a received command vector. Returns false (nothing queued) for a vector whose layout
  // does not fit its region; the caller hands such a region back at once.
  bool QueueCommandVector(uint64_t handle, const void* base, size_t regionSize);

  // Applies a scenario event; false for a verb or argument the robot does not know.
  bool Apply(const scenario::Event& event);
  // What the scenario's reader cannot know: a push names a joint of this model. Empty when the
  // event fits, else the reason ("key 'joint' of verb 'push' takes ...").
  static std::string Check(const Model& model, const scenario::Event& event);
  // True for the verbs of the simulated world; other verbs belong to the clients.
  static bool Owns(const std::string& verb);

  // Plays the next tick. Returns the handles of the vectors whose last frame played now.
  std::vector<uint64_t> Tick();
  bool FrameComplete() const { return samples_ == kSamplesPerFrame; }
  // Writes the four samples of the frame that just completed into a sensor frame vector of at
  // least model().sensorItems items; returns the frame number of its first sample.
  int64_t WriteSensorFrame(void* base) const;

  const JointState* Joint(int32_t id) const;
  const World& world() const { return world_; }

  // The camera takes a picture with every sensor frame, at the frame's last tick, from the head's
  // measured j1 (tilt) and j2 (pan). Renders it into a frame vector of Camera::FrameBytes() bytes
  // and returns its frame number.
  int64_t RenderCameraFrame(uint8_t* vector);
  const Camera& camera() const { return camera_; }
  // How the host maps a shared region id to its bytes and size (null when it cannot): the colour
  // tables of a set-colour-table control are read from Chromix's vector through it.
  using RegionReader = std::function<const uint8_t*(int32_t id, size_t* size)>;
  void SetRegionReader(RegionReader reader) { regionReader_ = std::move(reader); }

 private:
  struct Pending {
    uint64_t handle;
    int framesLeft;
  };
  struct Queued {
    size_t pending;
    const uint8_t* frames;
    int count;
    int next;
  };
  // The control's effect, once Control has checked the request against its rule; `j` is the
  // joint it names, or null.
  int32_t Act(int32_t command, const uint8_t* data, size_t size, JointState* j, uint8_t* answer);
  void Sample();
  void TraceEvent(const scenario::Event& event);
  // A calibration of a joint or sensor (simulated_robot_calibration.cpp): 0 with a trace line, 4
  // for a short record or another primitive.
  [[nodiscard]] int32_t Calibrate(int32_t command, const uint8_t* data, size_t size);
  int32_t SensorValue(const Primitive& p, int16_t* drive) const;
  [[nodiscard]] int32_t ApplyColourTables(const uint8_t* data, size_t size);
  int32_t MeasuredAngle(const char* locator) const;

  const Model& model_;
  TraceWriter trace_;
  int64_t tick_ = 0;
  World world_;
  std::map<int32_t, JointState> joints_;
  std::map<int32_t, std::deque<Queued>> queues_;
  std::deque<Pending> pending_;
  size_t pendingBase_ = 0;  // index of pending_.front() among all vectors ever queued
  // The frame in the making: per item, up to four samples of {value, drive}.
  struct SampleValue {
    int32_t value;
    int16_t drive;
  };
  std::vector<SampleValue> frame_[kSamplesPerFrame];
  int samples_ = 0;
  int64_t frameStart_ = 0;
  Camera camera_;
  RegionReader regionReader_;
};

}  // namespace host::robot
