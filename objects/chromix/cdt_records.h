// The two records of the colour detection services. CdtCntrl is written by clients outside the
// system and arrives on "Chromix.Command.CdtCntrl.O"; CdtResults leaves on the results subject
// (channel results and command replies) and is read by clients and by the head tracking engine.
#pragma once

#include <cstddef>
#include <cstdint>

#include "runtime/types.h"

inline constexpr int kCdtChannels = 8;
inline constexpr int kCdtTableRows = 32;

// Command codes.
inline constexpr int32_t kCdtSetTable = 0;
inline constexpr int32_t kCdtResetChannel = 1;
inline constexpr int32_t kCdtLearnTable = 2;
inline constexpr int32_t kCdtCountOnly = 3;
inline constexpr int32_t kCdtMeasure = 4;

// Reply statuses.
inline constexpr int32_t kCdtDone = 0;
inline constexpr int32_t kCdtChannelBusy = 1;
inline constexpr int32_t kCdtUnknownCommand = 2;
inline constexpr int32_t kCdtChannelOutOfRange = 3;
inline constexpr int32_t kCdtNoTableVector = 7;

// Channel result statuses.
inline constexpr int32_t kCdtCounted = 4;   // valid table, mode 3
inline constexpr int32_t kCdtMeasured = 5;  // valid table, mode 4
inline constexpr int32_t kCdtNoValidTable = 6;

// A table row: bits 31-24 upper and 23-16 lower limit of colour band 1, 15-8 upper and 7-0 lower
// limit of colour band 2.
struct CdtCntrl {
  OServiceEntry requester;        // 0: the client's observer of "Chromix.Control.CdtResults.S"
  int32_t command;                // 8
  int32_t channel;                // 12: taken as unsigned
  uint32_t table[kCdtTableRows];  // 16
};
static_assert(sizeof(CdtCntrl) == 144);
static_assert(offsetof(CdtCntrl, requester) == 0);
static_assert(offsetof(CdtCntrl, command) == 8);
static_assert(offsetof(CdtCntrl, channel) == 12);
static_assert(offsetof(CdtCntrl, table) == 16);

// Positions are in units of half a detection-plane pixel.
struct CdtResults {
  OServiceEntry requester;  // 0: zero in channel results
  int32_t mode;             // 8: channel mode, or the command code of a reply
  int32_t status;           // 12
  int32_t frameNumber;      // 16
  int32_t tagInfo;          // 20
  int32_t pixelCount;       // 24
  int32_t centerX;          // 28
  int32_t centerY;          // 32
  int32_t width;            // 36
  int32_t height;           // 40
  int32_t centreBand0;      // 44: luminance at the image centre
  int32_t centreBand2;      // 48
  int32_t centreBand1;      // 52
  int32_t ratio;            // 56: brightness ratio 0..100
};
static_assert(sizeof(CdtResults) == 60);
static_assert(offsetof(CdtResults, requester) == 0);
static_assert(offsetof(CdtResults, mode) == 8);
static_assert(offsetof(CdtResults, status) == 12);
static_assert(offsetof(CdtResults, frameNumber) == 16);
static_assert(offsetof(CdtResults, tagInfo) == 20);
static_assert(offsetof(CdtResults, pixelCount) == 24);
static_assert(offsetof(CdtResults, centerX) == 28);
static_assert(offsetof(CdtResults, centerY) == 32);
static_assert(offsetof(CdtResults, width) == 36);
static_assert(offsetof(CdtResults, height) == 40);
static_assert(offsetof(CdtResults, centreBand0) == 44);
static_assert(offsetof(CdtResults, centreBand2) == 48);
static_assert(offsetof(CdtResults, centreBand1) == 52);
static_assert(offsetof(CdtResults, ratio) == 56);
