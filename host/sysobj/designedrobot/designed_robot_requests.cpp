/*
 * Builds each reply from the selector, the request's length and the configured design; the content
 * of the request is not read. A switch picks the reply record and Bytes turns it into the vector
 * the caller sends. An empty vector stands for a refusal.
 */
#include "host/sysobj/designedrobot/designed_robot_requests.h"

#include <cstring>

#include "runtime/proxies/status_reply.h"
#include "services/dr/dr_records.h"

namespace host::sysobj::designedrobot {

namespace {

constexpr int32_t kNothingThere = 1;

// Copies the record's memory as it lies, so T must be trivially copyable and its layout is what
// the client receives.
template <typename T>
std::vector<uint8_t> Bytes(const T& reply) {
  const auto* p = reinterpret_cast<const uint8_t*>(&reply);
  return std::vector<uint8_t>(p, p + sizeof(T));
}

}  // namespace

std::vector<uint8_t> Answer(int32_t selector, const uint8_t*, size_t size,
                            const std::string& design) {
  using namespace dr;
  auto need = [&](size_t n) { return size >= n; };
  switch (selector) {
    case kSelectorGetRobotDesign: {
      DesignReply reply{13, {}, 0};
      // The field starts zeroed and the copy stops one byte short of its end, so the text stays
      // terminated even when a long design is cut.
      std::strncpy(reply.design, design.c_str(), sizeof reply.design - 1);
      return Bytes(reply);
    }
    case kSelectorNewObjectList:
    case kSelectorNewConnectionList:
      // The size is a minimum: a longer record is accepted, a shorter one refused.
      if (!need(sizeof(ZeroRequest))) return {};
      return Bytes(ListReply{10, 0, kNothingThere});
    case kSelectorDeleteObjectList:
    case kSelectorDeleteConnectionList:
      if (!need(sizeof(RegionRequest))) return {};
      return Bytes(OStatusReply{2, kNothingThere});
    case kSelectorRequireMWInfo:
    case kSelectorCancelMWInfo:
    case kSelectorIsMWInfoRequired:
      if (!need(sizeof(InfoRecord))) return {};
      return Bytes(InfoRecord{11, 0, kNothingThere});
    case kSelectorFindDesignData:
      if (!need(sizeof(FindDesignDataRequest))) return {};
      return Bytes(DesignDataRecord{15, -1, 0, kNothingThere});
    case kSelectorDeleteDesignData:
      if (!need(sizeof(DesignDataRecord))) return {};
      return Bytes(OStatusReply{2, kNothingThere});
    default: return {};
  }
}

}  // namespace host::sysobj::designedrobot
