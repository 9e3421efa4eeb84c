// Rangix: the distance-sensing object.
//
// Publishes "Rangix.Result.PsdResults.S" (PsdResults records). Consumes
// "Rangix.ParamCntrl.PsdCntrl.O" (clients' notification rules) and
// "Rangix.Sensor.OSensorFrameVectorData.O" (the platform's sensor frames).
//
// Per sensor frame: the distance reading (item 5 on a QBX-110, item 3 on a QBX-120) goes through
// the seven-tap filter; from the eighth frame on each frame adds one filtered sample to a list of
// the ten newest, and every ready observer whose rule passes for the newest value gets the whole
// list, newest first, one record per region. Sensor frames of another robot design are not read.
//
// Buffers: received sensor frames and rules belong to their senders and are read in place during
// the notify call only; each PsdResults record is copied into a region of the Result subject, which
// holds it until the observer hands it back.
#pragma once

#include "objects/rangix/distance_rules.h"
#include "runtime/comm/oobserver.h"
#include "runtime/comm/osubject.h"
#include "runtime/object/oobject.h"

class Rangix : public OObject {
 public:
  // Entry selectors.
  static constexpr int32_t kResultControl = 4;
  static constexpr int32_t kResultReady = 5;
  static constexpr int32_t kParamCntrlConnect = 6;
  static constexpr int32_t kParamCntrlNotify = 7;
  static constexpr int32_t kSensorConnect = 8;
  static constexpr int32_t kSensorNotify = 9;

  Rangix() = default;
  ~Rangix() override = default;

  [[nodiscard]] OStatus DoInit(const OSystemEvent& event) override;
  [[nodiscard]] OStatus DoStart(const OSystemEvent& event) override;
  [[nodiscard]] OStatus DoStop(const OSystemEvent& event) override;
  [[nodiscard]] OStatus DoDestroy(const OSystemEvent& event) override;

  void ReceiveParamCntrl(void* message);
  void ReceiveSensor(void* message);

  const DistanceTracker& Tracker() const { return tracker_; }

  OSubject Result;
  OObserver ParamCntrl;
  OObserver Sensor;

 private:
  // The reading's item for the robot model, or -1 when the model is not known.
  int DistanceItem() const;
  void SendResults();

  DistanceTracker tracker_;
  int32_t model_ = 0;
};
