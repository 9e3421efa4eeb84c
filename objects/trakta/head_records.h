// Records of the head tracking engine. MDTData is written by a motion detection client outside the
// system and arrives on "TRAKTA.Image.MDTData.O"; only four of its words are read. The colour
// results it tracks are Chromix's CdtResults.
#pragma once

#include <cstddef>
#include <cstdint>

struct MDTData {
  int32_t centerX;      // 0
  int32_t centerY;      // 4
  int32_t pixelCount;   // 8
  int32_t unread[8];    // 12-43
  int32_t frameNumber;  // 44
};
static_assert(sizeof(MDTData) == 48);
static_assert(offsetof(MDTData, centerY) == 4);
static_assert(offsetof(MDTData, pixelCount) == 8);
static_assert(offsetof(MDTData, unread) == 12);
static_assert(offsetof(MDTData, frameNumber) == 44);

// The head block of a StartMotion command: customBlock words 0-4 when word 41 of the message holds
// the block type and "TRAKTA" follows it.
struct HeadBlock {
  int32_t mode;        // low 16 bits 5: relative to the head's angles at the start
  int32_t durationMs;  // 0 untimed
  int32_t j1, j2, j3;  // microradians
};
static_assert(sizeof(HeadBlock) == 20);
static_assert(offsetof(HeadBlock, durationMs) == 4);
static_assert(offsetof(HeadBlock, j1) == 8);
static_assert(offsetof(HeadBlock, j2) == 12);
static_assert(offsetof(HeadBlock, j3) == 16);

struct HeadAngles {
  int32_t j1 = 0, j2 = 0, j3 = 0;
  friend bool operator==(const HeadAngles&, const HeadAngles&) = default;
};

// Measured head angles of one 8-millisecond sensor frame.
struct HeadSample {
  int32_t j1 = 0, j2 = 0, j3 = 0, frame = 0;
};

// Target offset recorded from one result.
struct TargetSample {
  int32_t pixelCount = 0, dx = 0, dy = 0, frame = 0;
};

// The latest result of one source.
struct TargetResult {
  int32_t dx = 0, dy = 0, pixelCount = 0, frame = 0;
};
