// The records of object communication, as they travel between objects. Every word is 32-bit
// little-endian. Where the robot record carries a region pointer (notify items and returned
// handles) the record carries a 32-bit handle that only the subject that issued it maps back.
#pragma once

#include <cstddef>
#include <cstdint>

#include "runtime/types.h"

class RCRegion;

// Message types (word 0).
inline constexpr int32_t objcommCONNECT = 6;
inline constexpr int32_t objcommCONNECT_REPLY = 2;
inline constexpr int32_t objcommCONTROL = 12;
inline constexpr int32_t objcommCONTROL_REPLY = 13;
inline constexpr int32_t objcommCONTROL_V21 = 256;
inline constexpr int32_t objcommREADY = 261;
inline constexpr int32_t objcommREADY_V10 = 14;
inline constexpr int32_t objcommREADY_V21 = 258;
inline constexpr int32_t objcommNOTIFY = 262;
inline constexpr int32_t objcommNOTIFY_V10 = 15;

// Protocol versions kept per connection.
inline constexpr int32_t objcommVERSION22 = 4;
inline constexpr int32_t objcommVERSION10 = 1;

// Connect commands.
inline constexpr uint32_t objcommCMD_CONNECT = 0;
inline constexpr uint32_t objcommCMD_DISCONNECT = 1;

// Control commands.
inline constexpr int32_t objcommCMD_ADD_V10 = 1;
inline constexpr int32_t objcommCMD_REMOVE_V10 = 2;
inline constexpr int32_t objcommCMD_ADD_SELF = 5;
inline constexpr int32_t objcommCMD_REMOVE_SELF = 6;
inline constexpr int32_t objcommCMD_ADD = 7;
inline constexpr int32_t objcommCMD_REMOVE = 8;

// Ready commands.
inline constexpr int32_t objcommASSERT_READY = 3;
inline constexpr int32_t objcommDEASSERT_READY = 4;
inline constexpr int32_t objcommREADY_UNSET = 5;

// Items of one notify message and handles of one ready message, at most.
inline constexpr uint32_t objcommMAX_ITEMS = 13;
inline constexpr uint32_t objcommNAME_SIZE = 128;

// A region handle on the wire; 0 is no handle.
using ORegionHandle = uint32_t;

struct OConnectMessage {
  int32_t type = objcommCONNECT;
  uint32_t command = objcommCMD_CONNECT;
  OServiceEntry subject;  // where control messages to the subject go
  char name[objcommNAME_SIZE] = {};
};
static_assert(sizeof(OConnectMessage) == 144);
static_assert(offsetof(OConnectMessage, type) == 0);
static_assert(offsetof(OConnectMessage, command) == 4);
static_assert(offsetof(OConnectMessage, subject) == 8);
static_assert(offsetof(OConnectMessage, name) == 16);

// The status reply of connect and of the life cycle: {2, status}.
struct OStatusReplyMessage {
  int32_t type = objcommCONNECT_REPLY;
  int32_t status = 0;
};
static_assert(sizeof(OStatusReplyMessage) == 8);
static_assert(offsetof(OStatusReplyMessage, status) == 4);

struct OControlMessage {
  int32_t type = objcommCONTROL;
  int32_t command = 0;
  OServiceEntry observer;  // the observer's notify entry
  uint32_t skip = 0;
  uint32_t minUnits = 1;
  uint32_t maxUnits = 1;
  char name[objcommNAME_SIZE] = {};
};
static_assert(sizeof(OControlMessage) == 156);
static_assert(offsetof(OControlMessage, command) == 4);
static_assert(offsetof(OControlMessage, observer) == 8);
static_assert(offsetof(OControlMessage, skip) == 16);
static_assert(offsetof(OControlMessage, minUnits) == 20);
static_assert(offsetof(OControlMessage, maxUnits) == 24);
static_assert(offsetof(OControlMessage, name) == 28);

struct OControlReplyMessage {
  int32_t type = objcommCONTROL_REPLY;
  int32_t status = 1;
  OServiceEntry readyEntry;  // where the observer sends its ready messages
  int32_t version = 0;       // 4 from a 2.2 subject, -1 from a 2.1 subject
};
static_assert(sizeof(OControlReplyMessage) == 20);
static_assert(offsetof(OControlReplyMessage, status) == 4);
static_assert(offsetof(OControlReplyMessage, readyEntry) == 8);
static_assert(offsetof(OControlReplyMessage, version) == 16);

struct OReadyMessage {
  int32_t type = objcommREADY;
  int32_t command = objcommREADY_UNSET;
  OServiceEntry observer;  // the observer's notify entry
  uint32_t numOfHandles = 0;
  ORegionHandle handles[objcommMAX_ITEMS] = {};

  static constexpr size_t SizeFor(uint32_t n) { return 20 + 4 * size_t{n}; }
  size_t GetSizeOfMessage() const { return SizeFor(numOfHandles); }
};
static_assert(sizeof(OReadyMessage) == 72);
static_assert(offsetof(OReadyMessage, command) == 4);
static_assert(offsetof(OReadyMessage, observer) == 8);
static_assert(offsetof(OReadyMessage, numOfHandles) == 16);
static_assert(offsetof(OReadyMessage, handles) == 20);

// {memory region id; offset}: where a 2.1 item's data lie.
struct OMemoryLocator {
  int32_t memID = -1;
  uint32_t offset = 0xFFFFFFFFu;
};
static_assert(sizeof(OMemoryLocator) == 8);
static_assert(offsetof(OMemoryLocator, offset) == 4);

struct OReadyMessageV10 {
  static constexpr uint32_t kPairs = 29;
  int32_t type = objcommREADY_V10;
  int32_t command = objcommREADY_UNSET;
  OServiceEntry observer;
  uint32_t numOfHandles = 0;
  OMemoryLocator returned[kPairs];

  static constexpr size_t SizeFor(uint32_t n) { return 20 + 8 * size_t{n}; }
  size_t GetSizeOfMessage() const { return SizeFor(numOfHandles); }
};
static_assert(sizeof(OReadyMessageV10) == 252);
static_assert(offsetof(OReadyMessageV10, observer) == 8);
static_assert(offsetof(OReadyMessageV10, numOfHandles) == 16);
static_assert(offsetof(OReadyMessageV10, returned) == 20);

struct ONotifyItem {
  ORegionHandle handle = 0;  // the subject's handle of the region
  int32_t memID = 0;
  uint32_t offset = 0;  // of the data in the region
  uint32_t size = 0;    // bytes of data
};
static_assert(sizeof(ONotifyItem) == 16);
static_assert(offsetof(ONotifyItem, memID) == 4);
static_assert(offsetof(ONotifyItem, offset) == 8);
static_assert(offsetof(ONotifyItem, size) == 12);

struct ONotifyMessage {
  int32_t type = objcommNOTIFY;
  OServiceEntry subject;  // the subject's ready entry
  uint16_t numOfData = 0;
  uint16_t numOfNotify = 0;
  ONotifyItem items[objcommMAX_ITEMS];

  // Appends one item from the region's memory id, offset and size.
  void Write(ORegionHandle handle, const RCRegion& region);
  void Clear() { numOfData = numOfNotify = 0; }
  size_t GetSizeOfMessage() const { return 16 + 16 * size_t{numOfData}; }
};
static_assert(sizeof(ONotifyMessage) == 224);
static_assert(offsetof(ONotifyMessage, subject) == 4);
static_assert(offsetof(ONotifyMessage, numOfData) == 12);
static_assert(offsetof(ONotifyMessage, numOfNotify) == 14);
static_assert(offsetof(ONotifyMessage, items) == 16);

// The 2.1 notify message: an item area of reference items {2, memory id, offset} and inline items
// {1, size, bytes}.
struct ONotifyMessageV10 {
  static constexpr uint32_t kAreaSize = 236;
  static constexpr int32_t kItemReference = 2;
  static constexpr int32_t kItemInline = 1;

  int32_t type = objcommNOTIFY_V10;
  OServiceEntry subject;
  uint32_t numOfData = 0;
  uint32_t length = 0;  // bytes used in the item area
  uint8_t area[kAreaSize] = {};

  void ClearData() { length = numOfData = 0; }
  // Appends a reference item; 20 when the area is full (after two diagnostic lines).
  [[nodiscard]] OStatus SetData(const OMemoryLocator& locator);
  size_t GetSizeOfMessage() const { return length + 20; }
  uint32_t GetNumberOfData() const { return numOfData; }
  uint8_t* GetDataAddress() { return area; }
};
static_assert(sizeof(ONotifyMessageV10) == 256);
static_assert(offsetof(ONotifyMessageV10, subject) == 4);
static_assert(offsetof(ONotifyMessageV10, numOfData) == 12);
static_assert(offsetof(ONotifyMessageV10, length) == 16);
static_assert(offsetof(ONotifyMessageV10, area) == 20);
