// Request and reply records exchanged with the designed robot ("ODesignedRobot"). One definition,
// used by the proxy in every object and by the host's designed robot.
#pragma once

#include <cstddef>
#include <cstdint>

namespace dr {

inline constexpr int32_t kSelectorNewObjectList = 4;
inline constexpr int32_t kSelectorDeleteObjectList = 5;
inline constexpr int32_t kSelectorNewConnectionList = 6;
inline constexpr int32_t kSelectorDeleteConnectionList = 7;
inline constexpr int32_t kSelectorRequireMWInfo = 8;
inline constexpr int32_t kSelectorCancelMWInfo = 9;
inline constexpr int32_t kSelectorIsMWInfoRequired = 10;
inline constexpr int32_t kSelectorFindDesignData = 11;
inline constexpr int32_t kSelectorDeleteDesignData = 12;
inline constexpr int32_t kSelectorGetRobotDesign = 13;

inline constexpr size_t kDesignSize = 32;
inline constexpr size_t kNameSize = 128;

struct ZeroRequest {  // {0}
  int32_t zero;
};
static_assert(sizeof(ZeroRequest) == 4);

struct RegionRequest {  // {10; id; 1}: a list region given back
  int32_t type;
  int32_t id;
  int32_t one;
};
static_assert(sizeof(RegionRequest) == 12);
static_assert(offsetof(RegionRequest, id) == 4);
static_assert(offsetof(RegionRequest, one) == 8);

struct ListReply {  // {10; region id; status}
  int32_t type;
  int32_t id;
  int32_t status;
};
static_assert(sizeof(ListReply) == 12);
static_assert(offsetof(ListReply, id) == 4);
static_assert(offsetof(ListReply, status) == 8);

struct InfoRecord {  // request {11; value; 1}, reply {11; word; status}
  int32_t type;
  int32_t value;
  int32_t status;
};
static_assert(sizeof(InfoRecord) == 12);
static_assert(offsetof(InfoRecord, value) == 4);
static_assert(offsetof(InfoRecord, status) == 8);

struct FindDesignDataRequest {  // {14; name}
  int32_t type;
  char name[kNameSize];
};
static_assert(sizeof(FindDesignDataRequest) == 132);
static_assert(offsetof(FindDesignDataRequest, name) == 4);

struct DesignDataRecord {  // request {15; id; 0; 1}, reply {15; id; size; status}
  int32_t type;
  int32_t id;
  int32_t size;
  int32_t status;
};
static_assert(sizeof(DesignDataRecord) == 16);
static_assert(offsetof(DesignDataRecord, id) == 4);
static_assert(offsetof(DesignDataRecord, size) == 8);
static_assert(offsetof(DesignDataRecord, status) == 12);

struct DesignReply {  // {13; design; status}
  int32_t type;
  char design[kDesignSize];
  int32_t status;
};
static_assert(sizeof(DesignReply) == 40);
static_assert(offsetof(DesignReply, design) == 4);
static_assert(offsetof(DesignReply, status) == 36);

}  // namespace dr
