// OVRRequest: a joint-gain request as Gravix relays it from "Gravix.JointGainControl.OVRRequest.O"
// to "Gravix.JointGainControl.OVRRequest.S". Only the request code is read, and the relayed message
// is that word alone.
#pragma once

#include <cstddef>
#include <cstdint>

struct OVRRequest {
  int32_t code;
};
static_assert(sizeof(OVRRequest) == 4);
static_assert(offsetof(OVRRequest, code) == 0);

// The request that, while the robot is fallen, counts as a recovery.
inline constexpr int32_t kOVRRequestRecover = 8;
