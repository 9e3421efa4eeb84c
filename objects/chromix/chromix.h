// Chromix: the robot object that owns the camera's colour detection hardware.
//
// Publishes: "Chromix.Channel0.CdtResults.S" .. "Chromix.Channel7.CdtResults.S" and
//   "Chromix.Control.CdtResults.S" (one subject under nine names: the name an observer connects to
//   chooses its channel, or command replies for the control name); "Chromix.CdtTable.
//   OCdtVectorData.S" (never sent on).
// Consumes: "Chromix.Command.CdtCntrl.O" (colour detection commands from clients) and
//   "Chromix.Image.OFbkImageVectorData.O" (camera frames, every other one).
// Per camera frame: applies at most one queued colour table, measures all eight channels and sends
//   each ready observer the newest result of its channel or one pending reply addressed to it.
// Buffers: the colour table vector is Chromix's own and lives as long as the process; a camera
//   frame is the camera's region, read only while its notification is handled; results are copied
//   into the results subject's shared blocks.
#pragma once

#include <cstdint>

#include "objects/chromix/cdt_manager.h"
#include "runtime/comm/messages.h"
#include "runtime/comm/oobserver.h"
#include "runtime/comm/osubject.h"
#include "runtime/object/oobject.h"

class Chromix : public OObject {
 public:
  // Entry selectors.
  static constexpr int32_t kResultsControl = 4;
  static constexpr int32_t kResultsReady = 5;
  static constexpr int32_t kTableControl = 6;
  static constexpr int32_t kTableReady = 7;
  static constexpr int32_t kCommandConnect = 8;
  static constexpr int32_t kCommandNotify = 9;
  static constexpr int32_t kImageConnect = 10;
  static constexpr int32_t kImageNotify = 11;

  [[nodiscard]] OStatus DoInit(const OSystemEvent& event) override;
  [[nodiscard]] OStatus DoStart(const OSystemEvent& event) override;
  [[nodiscard]] OStatus DoStop(const OSystemEvent& event) override;
  [[nodiscard]] OStatus DoDestroy(const OSystemEvent& event) override;

  // Control hook of the results subject: maps or unmaps the observer's channel; 0 for connects
  // and disconnects, 2 for other commands.
  [[nodiscard]] OStatus ControlResults(int command, const OControlMessage& message);
  [[nodiscard]] OStatus ControlCdtTable(int command);
  [[nodiscard]] OStatus ReadyCdtTable();
  // Notify handlers, given the raw notify message.
  [[nodiscard]] OStatus ReceiveCommand(void* message);
  [[nodiscard]] OStatus ReceiveImage(void* message);

  CdtManager manager;
  OSubject results;
  OSubject tableSubject;
  OObserver command;
  OObserver image;
  int32_t tableReady = 0;
  int32_t tableConnected = 0;
};
