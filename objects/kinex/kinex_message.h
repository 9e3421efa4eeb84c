// KinexMessage: the one record on every motion service. Move requests, FinishCommand and
// ReportPosture replies, StartMotion commands to the engines, motion registrations and engine
// results all carry it. Senders copy it by value into shared memory; receivers read it in place,
// so the layout below is binding for every object that includes this header.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstring>

#include "objects/kinex/kinex_name.h"
#include "runtime/types.h"

// Type codes; the high half names the service.
inline constexpr int32_t MoveInterrupt = 0x01010001;  // Move: stop, then go to the target
inline constexpr int32_t MoveAfter = 0x01010002;      // Move: go after the pending commands
inline constexpr int32_t MoveStartPosInterrupt =
    0x01010003;                                      // Move: stop, then go to a start posture
inline constexpr int32_t MoveStartPos = 0x01010004;  // Move: later, go to a start posture
inline constexpr int32_t MoveStop = 0x01010005;      // Move: stop the addressed network
inline constexpr int32_t MoveEStop = 0x01010006;     // Move: emergency stop, any mask
inline constexpr int32_t ReportPostureReached = 0x01020001;  // one finished arc
inline constexpr int32_t FinishCommandComplete = 0x01030001;
inline constexpr int32_t FinishCommandIncomplete = 0x01030002;
inline constexpr int32_t StartMotionStart = 0x02010001;
inline constexpr int32_t StartMotionStop = 0x02010002;   // end at the motion's next natural end
inline constexpr int32_t StartMotionEStop = 0x02010003;  // abort; the engine reports Incomplete
inline constexpr int32_t RegisterMotionEntry = 0x02020001;
inline constexpr int32_t RegisterMotionLast = 0x02020002;  // the engine's last registration
inline constexpr int32_t ReturnStatusComplete = 0x02030001;
inline constexpr int32_t ReturnStatusIncomplete = 0x02030002;
// Word inside customBlock that addresses the block to one engine; the engine's class name follows.
inline constexpr int32_t CustomBlockType = 0x02000002;

// Body parts; only these four values are valid and they are compared whole.
inline constexpr int32_t WholeBodyMask = 0x111;
inline constexpr int32_t HeadMask = 0x100;
inline constexpr int32_t LegsMask = 0x010;
inline constexpr int32_t TailMask = 0x001;

// Kinex's network of a body mask (whole body 0, head 1, legs 2, tail 3); -1 for any other value.
constexpr int32_t NetworkOfMask(int32_t mask) {
  switch (mask) {
    case WholeBodyMask: return 0;
    case HeadMask: return 1;
    case LegsMask: return 2;
    case TailMask: return 3;
    default: return -1;
  }
}

// A posture parameter that the registration leaves open.
inline constexpr int32_t kUnspecifiedParam = INT32_MIN;  // 0x80000000

inline constexpr size_t kCustomBlockSize = 32;

struct KinexMessage {
  OServiceEntry engineEntry;  // Cntrl observer of the engine that registered or runs the motion
  int32_t type;
  int32_t commandID;  // the client's id of a Move; -1 in messages built from scratch
  int32_t bodyMask;
  char name[kKinexNameSize];
  char fromPosture[kKinexNameSize];
  char toPosture[kKinexNameSize];
  uint8_t pad;  // never copied or read
  int32_t fromParam[3];
  int32_t toParam[3];
  uint8_t customBlock[kCustomBlockSize];
  int32_t reserved;

  // Every field takes its neutral value. The names and the pad byte are zeroed whole so that no
  // stale bytes of the builder's memory ever reach a shared region.
  KinexMessage()
      : engineEntry{-1, -1},
        type(-1),
        commandID(-1),
        bodyMask(0),
        name{},
        fromPosture{},
        toPosture{},
        pad(0),
        customBlock{},
        reserved(0) {
    for (int i = 0; i < 3; ++i) {
      fromParam[i] = kUnspecifiedParam;
      toParam[i] = kUnspecifiedParam;
    }
  }

  // A copy is built like an assignment, so its names are bounded and terminated as well.
  KinexMessage(const KinexMessage& other) : KinexMessage() { *this = other; }

  KinexMessage& operator=(const KinexMessage& other) {
    if (this == &other) return *this;
    engineEntry = other.engineEntry;
    type = other.type;
    commandID = other.commandID;
    bodyMask = other.bodyMask;
    CopyKinexName(name, other.name);
    CopyKinexName(fromPosture, other.fromPosture);
    CopyKinexName(toPosture, other.toPosture);
    std::memcpy(fromParam, other.fromParam, sizeof fromParam);
    std::memcpy(toParam, other.toParam, sizeof toParam);
    std::memcpy(customBlock, other.customBlock, sizeof customBlock);
    reserved = other.reserved;
    return *this;
  }
};

static_assert(sizeof(KinexMessage) == 180);
static_assert(offsetof(KinexMessage, engineEntry) == 0);
static_assert(offsetof(KinexMessage, engineEntry) + offsetof(OServiceEntry, selector) == 4);
static_assert(offsetof(KinexMessage, type) == 8);
static_assert(offsetof(KinexMessage, commandID) == 12);
static_assert(offsetof(KinexMessage, bodyMask) == 16);
static_assert(offsetof(KinexMessage, name) == 20);
static_assert(offsetof(KinexMessage, fromPosture) == 53);
static_assert(offsetof(KinexMessage, toPosture) == 86);
static_assert(offsetof(KinexMessage, pad) == 119);
static_assert(offsetof(KinexMessage, fromParam) == 120);
static_assert(offsetof(KinexMessage, toParam) == 132);
static_assert(offsetof(KinexMessage, customBlock) == 144);
static_assert(offsetof(KinexMessage, reserved) == 176);
