// Request and reply records exchanged with the virtual robot ("OVirtualRobot"). One definition,
// used by the proxy in every object and by the simulated robot on the host.
#pragma once

#include <cstddef>
#include <cstdint>

#include "runtime/proxies/status_reply.h"
#include "runtime/types.h"

namespace vr {

// Selectors of the virtual robot's request entries.
inline constexpr int32_t kSelectorOpen = 4;
inline constexpr int32_t kSelectorClose = 5;
inline constexpr int32_t kSelectorReadAsync = 6;
inline constexpr int32_t kSelectorWriteAsync = 7;
inline constexpr int32_t kSelectorTransferAsync = 8;
inline constexpr int32_t kSelectorControl = 9;
inline constexpr int32_t kSelectorControlAsync = 10;

inline constexpr int32_t kTypeOpen = 1024;
inline constexpr int32_t kTypeOpenReply = 1025;
inline constexpr int32_t kTypeClose = 1025;
inline constexpr int32_t kTypeData = 1026;
inline constexpr int32_t kTypeControl = 1027;
inline constexpr int32_t kTypeStatusReply = 2;

inline constexpr size_t kLocatorSize = 128;
inline constexpr int kMaxDataItems = 8;
inline constexpr size_t kControlDataSize = 192;

struct OpenRequest {
  int32_t type;
  char locator[kLocatorSize];
};
static_assert(sizeof(OpenRequest) == 132);
static_assert(offsetof(OpenRequest, locator) == 4);

struct OpenReply {
  int32_t type;
  int32_t status;
  int32_t id;
};
static_assert(sizeof(OpenReply) == 12);
static_assert(offsetof(OpenReply, status) == 4);
static_assert(offsetof(OpenReply, id) == 8);

struct CloseRequest {
  int32_t type;
  int32_t one;
  int32_t id;
};
static_assert(sizeof(CloseRequest) == 12);
static_assert(offsetof(CloseRequest, id) == 8);

}  // namespace vr

// One data transfer item; its four words belong to the virtual robot and pass unchanged.
struct OVRData {
  uint32_t word[4];
};
static_assert(sizeof(OVRData) == 16);

struct OVRDataMessage {
  int32_t type;
  int32_t replyOid;
  int32_t replySelector;
  uint32_t asyncID;  // a token of OAsyncReqIDManager
  int32_t n;
  OVRData items[vr::kMaxDataItems];
};
static_assert(sizeof(OVRDataMessage) == 148);
static_assert(offsetof(OVRDataMessage, replyOid) == 4);
static_assert(offsetof(OVRDataMessage, replySelector) == 8);
static_assert(offsetof(OVRDataMessage, asyncID) == 12);
static_assert(offsetof(OVRDataMessage, n) == 16);
static_assert(offsetof(OVRDataMessage, items) == 20);

// Request of Control and ControlAsync, and the reply of Control.
struct OVRControlMessage {
  int32_t type;
  int32_t status;
  int32_t command;
  int32_t replyOid;
  int32_t replySelector;
  uint32_t asyncID;  // a token of OAsyncReqIDManager; 0 for Control
  int32_t size;
  int32_t reserved;
  uint8_t data[vr::kControlDataSize];
};
static_assert(sizeof(OVRControlMessage) == 224);
static_assert(offsetof(OVRControlMessage, status) == 4);
static_assert(offsetof(OVRControlMessage, command) == 8);
static_assert(offsetof(OVRControlMessage, replyOid) == 12);
static_assert(offsetof(OVRControlMessage, replySelector) == 16);
static_assert(offsetof(OVRControlMessage, asyncID) == 20);
static_assert(offsetof(OVRControlMessage, size) == 24);
static_assert(offsetof(OVRControlMessage, reserved) == 28);
static_assert(offsetof(OVRControlMessage, data) == 32);
