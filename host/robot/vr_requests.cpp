/*
 * Turns one raw request record into the bytes of its reply. The selector picks the record type,
 * Take copies the bytes into it, the simulated robot supplies the status, and Bytes flattens the
 * reply struct.
 */
#include "host/robot/vr_requests.h"

#include <cstring>

#include "services/vr/vr_records.h"

namespace host::robot {

namespace {

constexpr int32_t kBadRequest = 4;

template <typename T>
std::vector<uint8_t> Bytes(const T& reply) {
  const auto* p = reinterpret_cast<const uint8_t*>(&reply);
  return std::vector<uint8_t>(p, p + sizeof(T));
}

template <typename T>
bool Take(const uint8_t* request, size_t size, T* out) {
  // A longer record passes too; the bytes past sizeof(T) are ignored.
  if (size < sizeof(T)) return false;
  std::memcpy(out, request, sizeof(T));
  return true;
}

}  // namespace

std::vector<uint8_t> AnswerRequest(SimulatedRobot& sim, int32_t selector, const uint8_t* request,
                                   size_t size) {
  switch (selector) {
    case vr::kSelectorOpen: {
      vr::OpenRequest r;
      if (!Take(request, size, &r)) return {};
      vr::OpenReply reply{vr::kTypeOpenReply, kBadRequest, -1};
      // Without a terminator strnlen returns the full array size; Open is then not called and the
      // reply keeps kBadRequest.
      if (strnlen(r.locator, sizeof r.locator) < sizeof r.locator)
        reply.status = sim.Open(r.locator, &reply.id);
      if (reply.status != 0) reply.id = -1;
      return Bytes(reply);
    }
    case vr::kSelectorClose: {
      vr::CloseRequest r;
      if (!Take(request, size, &r)) return {};
      // Close changes nothing in the robot: the status only tells whether the model knows the id.
      return Bytes(OStatusReply{2, sim.model().ById(r.id) ? 0 : kBadRequest});
    }
    case vr::kSelectorControl: {
      OVRControlMessage r;
      if (!Take(request, size, &r)) return {};
      OVRControlMessage reply{vr::kTypeControl, kBadRequest, r.command, -1, -1, 0, 0, 0, {}};
      // A size outside 0 to sizeof r.data leaves kBadRequest in place.
      if (r.size >= 0 && static_cast<size_t>(r.size) <= sizeof r.data)
        reply.status = sim.Control(r.command, r.data, static_cast<size_t>(r.size), reply.data,
                                   sizeof reply.data);
      return Bytes(reply);
    }
    default: return {};
  }
}

}  // namespace host::robot
