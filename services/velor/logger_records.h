// Records of the two system-logger requests the VELOR functions make.
#pragma once

#include <cstddef>
#include <cstdint>

namespace logger {

inline constexpr int32_t kSelectorFatal = 5;
inline constexpr int32_t kSelectorFlashCardStatus = 7;

struct FatalRequest {  // {16; code}
  int32_t type;
  int32_t code;
};
static_assert(sizeof(FatalRequest) == 8);
static_assert(offsetof(FatalRequest, code) == 4);

struct FlashCardStatusReply {  // {17; status}
  int32_t type;
  int32_t status;
};
static_assert(sizeof(FlashCardStatusReply) == 8);
static_assert(offsetof(FlashCardStatusReply, status) == 4);

}  // namespace logger
