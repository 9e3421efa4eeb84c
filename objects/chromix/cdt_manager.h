// CdtManager: the working part of Chromix. It maps result observers to detection channels,
// executes CdtCntrl commands, queues colour tables for the detection hardware and applies one per
// camera frame through the colour table vector, learns a table from the camera image, measures all
// eight channels in every frame and hands each observer its result or reply.
//
// Buffers: the colour table vector is made here and never deleted; the camera frame belongs to the
// observer that received it and is only read during one frame; results and replies are copied into
// the subject's shared blocks when sent.
#pragma once

#include <cstdint>
#include <list>
#include <map>

#include "objects/chromix/cdt_records.h"
#include "objects/chromix/cdt_result_queue.h"
#include "runtime/comm/osubject.h"
#include "services/values/ofbk_image.h"

// Observer index of the control name; channel N has index N + 1.
inline constexpr int32_t kCdtControlIndex = 9;

// The detection plane the measurement works on: at most 128 columns and 72 rows, the last of them
// the tag row, whose first three words carry the tag and the hardware pixel counts.
inline constexpr int kCdtMaxColumns = 128;
inline constexpr int kCdtMaxRows = 72;
inline constexpr int kCdtMinColumns = 12;

struct PendingCdtTable {
  int32_t channel;
  uint32_t rows[kCdtTableRows];
};

// Orders service entries by oid, then selector, both unsigned.
struct ServiceEntryLess {
  bool operator()(const OServiceEntry& a, const OServiceEntry& b) const {
    if (a.oid != b.oid) return static_cast<uint32_t>(a.oid) < static_cast<uint32_t>(b.oid);
    return static_cast<uint32_t>(a.selector) < static_cast<uint32_t>(b.selector);
  }
};

class CdtManager {
 public:
  CdtManager();

  void CreateTableVector();
  void DeleteTableVector();
  // Connect (1, 7) and disconnect (2, 8) commands of the results subject.
  void RegisterChannelObserver(const OServiceEntry& observer, const char* subjectName, int command);
  // replyAllowed: false when the requester does not belong to the object that sent the command;
  // the command is still executed but no reply is made for another object's observer.
  void ExecuteCommand(const CdtCntrl& command, bool replyAllowed = true);
  // Applies at most one queued table and samples the centre colour; 1 when a table was applied.
  int ApplyPendingTable(const OFbkImage& band0, const OFbkImage& band2, const OFbkImage& band1);
  // One result per channel from the detection plane (width x height bytes, stride width) and the
  // band 0 pixels (stride width + band0Skip).
  void MeasureChannels(int32_t frameNumber, int width, int height, int band0Skip,
                       const uint8_t* plane, const uint8_t* band0);
  void SendResults(OSubject& subject);

  // Table learning and its rules.
  static int Saturation(int a, int b);
  static bool IsSaturated(int a, int b);
  static void LearnRange(int v, int* lo, int* hi);
  static bool InRange(int v, int lo, int hi) { return lo < v && v < hi; }
  static int LearnMargin(int v);
  void LearnColourTable(PendingCdtTable* table, const OFbkImage& band0, const OFbkImage& band2,
                        const OFbkImage& band1) const;

  // Blob extent over sums[0..n-1], in half-pixel units.
  static void FindBlobExtent(const uint32_t* sums, int n, int32_t* centre, int32_t* extent);

  // State, for the object and its tests.
  int32_t Mode(int channel) const { return mode_[channel]; }
  int32_t TableValid(int channel) const { return tableValid_[channel]; }
  int32_t State(int channel) const { return state_[channel]; }
  const std::list<PendingCdtTable>& PendingTables() const { return pendingTables_; }
  void* TableVector() const { return tableVector_; }
  MemoryRegionID TableVectorID() const { return tableVectorID_; }
  // Observer index of an entry: 1..8 channel + 1, 9 control, 0 none.
  int32_t ObserverIndex(const OServiceEntry& observer) const;
  const CdtResultQueue& ChannelQueue(int channel) const { return channelQueues_[channel]; }
  const CdtResultQueue& ControlQueue() const { return controlQueue_; }
  uint8_t CentreBand0() const { return centreBand0_; }
  uint8_t CentreBand2() const { return centreBand2_; }
  uint8_t CentreBand1() const { return centreBand1_; }

  // The camera image sensor's primitive id, 0 until opened (shared by the process).
  static int32_t CameraPrimitive();
  static void ResetCameraPrimitive();

 private:
  void SampleCentreColour(const OFbkImage& band0, const OFbkImage& band2, const OFbkImage& band1);
  void BuildHistograms(int width, int rows, int band0Skip, uint8_t bit, const uint8_t* plane,
                       const uint8_t* band0);
  void MeasureBrightness(int width, int rows, int band0Skip, int x0, int x1, int y0, int y1,
                         const uint8_t* band0);
  void WriteTable(const PendingCdtTable& table);

  CdtResultQueue channelQueues_[kCdtChannels];
  CdtResultQueue controlQueue_;
  std::map<OServiceEntry, int32_t, ServiceEntryLess> observerChannels_;
  std::list<PendingCdtTable> pendingTables_;
  void* tableVector_ = nullptr;
  MemoryRegionID tableVectorID_ = 0;
  uint8_t centreBand0_ = 0;
  uint8_t centreBand2_ = 0;
  uint8_t centreBand1_ = 0;
  uint8_t outsideMax_ = 0;
  uint8_t blobMax_ = 0;
  int32_t mode_[kCdtChannels];
  int32_t tableValid_[kCdtChannels];
  int32_t state_[kCdtChannels];
  uint32_t columnSums_[kCdtMaxColumns] = {};
  // One entry per row including the tag row, so that a scan over all rows reads cleared sums.
  uint32_t rowSums_[kCdtMaxRows] = {};
};
