// The records of Rangix's two services.
//
// PsdCntrl: a client's notification rule for one of its observers, sent to
// "Rangix.ParamCntrl.PsdCntrl.O". 37 bytes are read; the three bytes behind the magic are padding
// and may be missing. PsdResults: one filtered distance sample with the receiving observer's rule,
// sent on "Rangix.Result.PsdResults.S", one record per region.
#pragma once

#include <cstddef>
#include <cstdint>

#include "runtime/types.h"

inline constexpr int32_t kPsdCntrlSet = 1;  // any other command erases the rule
inline constexpr char kPsdCntrlMagic[9] = "PSDCNTRL";

struct PsdCntrl {
  OServiceEntry observer;  // the client's observer connected to the Result service
  int32_t command;
  int32_t mode;
  int32_t th1;
  int32_t th2;
  int32_t th3;
  char magic[9];  // "PSDCNTRL" with its NUL
  uint8_t pad[3];
};
static_assert(sizeof(PsdCntrl) == 40);
static_assert(offsetof(PsdCntrl, observer) == 0);
static_assert(offsetof(PsdCntrl, command) == 8);
static_assert(offsetof(PsdCntrl, mode) == 12);
static_assert(offsetof(PsdCntrl, th1) == 16);
static_assert(offsetof(PsdCntrl, th2) == 20);
static_assert(offsetof(PsdCntrl, th3) == 24);
static_assert(offsetof(PsdCntrl, magic) == 28);
static_assert(offsetof(PsdCntrl, pad) == 37);

// Bytes of a PsdCntrl that are read: everything up to the end of the magic.
inline constexpr size_t kPsdCntrlReadSize = offsetof(PsdCntrl, pad);

struct PsdResults {
  int32_t frame;  // frame number of the sample
  int32_t mode;   // the receiving observer's rule
  int32_t th1;
  int32_t th2;
  int32_t th3;
  int32_t value;  // filtered distance in millimetres, truncated toward zero
};
static_assert(sizeof(PsdResults) == 24);
static_assert(offsetof(PsdResults, mode) == 4);
static_assert(offsetof(PsdResults, th1) == 8);
static_assert(offsetof(PsdResults, th2) == 12);
static_assert(offsetof(PsdResults, th3) == 16);
static_assert(offsetof(PsdResults, value) == 20);
