// The engine rig (tests/objects/engine/engine_rig.h) around one POSTRA object: what is
// POSTRA's own is how it boots (Register connected from the start, Effector not yet ready), its
// commands (whole body, from "oNeutral" to "oSitting"), sensor frames with the three
// accelerations, and a robot that plays all 18 joints. Used by the object's tests and by its frame
// benchmark.
#pragma once

#include <cstdio>
#include <cstring>
#include <map>
#include <vector>

#include "objects/postra/postra.h"
#include "tests/objects/engine/engine_rig.h"

namespace postratest {

using namespace enginetest;

constexpr OServiceEntry kPostraCntrl{100, POSTRA::kCntrlNotify};

// POSTRA as it stands right after load: its process-wide flags back at their load values. A rig
// stands for a freshly loaded POSTRA, so it calls this first.
inline void LoadPostra() {
  postra::firstSensorFrame = true;
  postra::uprightSequence = false;
}

class PostraRig : public EngineRig<POSTRA> {
 public:
  PostraRig() { LoadPostra(); }

  // Starts POSTRA with Kinex and the robot connected and ready, as after boot.
  void Boot() {
    Connect(engine->Effector, &POSTRA::ControlEffector, kEffectorObserver);
    Connect(engine->Results, &POSTRA::ControlResults, kReturnStatus);
    Connect(engine->Register, &POSTRA::ControlRegister, kRegisterMotion);
    ConnectObserver(engine->Cntrl, kStartMotionControl, kStartMotionReady);
    ConnectObserver(engine->Sensor, kSensorControl, kSensorReady);
    // An engine's Start only asserts its readies, which print why when they cannot go.
    (void)engine->DoStart(Event());
    ReadyResults();
    ClearSent();
  }

  void StartMotion(const char* name, int32_t type = StartMotionStart,
                   int32_t mask = WholeBodyMask) {
    KinexMessage m;
    m.engineEntry = kPostraCntrl;
    m.type = type;
    m.bodyMask = mask;
    std::snprintf(m.name, sizeof m.name, "%s", name);
    std::snprintf(m.fromPosture, sizeof m.fromPosture, "%s", "oNeutral");
    std::snprintf(m.toPosture, sizeof m.toPosture, "%s", "oSitting");
    SendCntrl(&m, sizeof m);
  }

  // The robot sends one sensor frame: item i reads 100 * i + offset, the accelerations a, b, c.
  void SendSensorFrame(int32_t frame, int32_t a, int32_t b, int32_t c, int32_t offset = 0) {
    std::map<int, int32_t> values;
    for (int i = 0; i < 31; ++i) values[i] = 100 * i + offset;
    values[28] = a;
    values[29] = b;
    values[30] = c;
    EngineRig::SendSensorFrame(frame, values);
  }

  // Plays the robot: returns every command vector it was sent and asserts ready again, until
  // nothing new comes. Collects each vector's 18 joint values and frame count; the results of the
  // last round that had any stay in lastResults.
  Played PlayEffector(int limit = 2000) {
    Played played;
    for (int round = 0; round < limit; ++round) {
      const auto sent = NotificationsTo(kEffectorObserver);
      ClearSent();
      if (sent.empty() && round > 0) break;
      std::vector<ORegionHandle> back;
      for (const Notification& n : sent) {
        for (size_t i = 0; i < n.data.size(); ++i) {
          back.push_back(n.handles[i]);
          Take(n.data[i], &played);
        }
      }
      ReadyEffector(back);
      if (!Results().empty()) lastResults = Results();
    }
    return played;
  }

  std::vector<KinexMessage> lastResults;

 private:
  static void Take(const uint8_t* vector, Played* played) {
    const int32_t count = vec::ItemInfo(vector, 0)->numFrames;
    played->counts.push_back(count);
    if (count == 0) return;
    std::vector<int32_t> frame;
    for (int j = 0; j < postra::kNumJoints; ++j) {
      int32_t v;
      std::memcpy(&v, vector + vec::ItemInfo(vector, j)->dataOffset, sizeof v);
      frame.push_back(v);
    }
    played->frames.push_back(frame);
  }
};

}  // namespace postratest
