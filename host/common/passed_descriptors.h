// Descriptors that arrive with a packet (SCM_RIGHTS ancillary data on a channel's socket). A
// packet carries at most one descriptor; whatever else a peer passes along with it is closed as
// it arrives, so that no peer can fill the receiver's descriptor table. Both transports receive
// every descriptor through this one path: the socket's packets, and the shared-memory rings'
// markers that carry a frame's descriptor beside the rings.
#pragma once

#include <sys/socket.h>

#include <cstddef>
#include <string>

namespace host {

// How many descriptors the receiver takes in from one packet: one more than a packet carries, so
// that a second is received and closed. A control message cut short (MSG_CTRUNC) with this room
// full comes from a sender that passed more than that; cut short with room left, the receiver had
// no descriptor free, and the system dropped what it could not hand over.
inline constexpr size_t kDescriptorRoom = 2;

// The control buffer of one receive, with its length as the system is to take it (exactly
// kDescriptorRoom descriptors' worth).
struct ReceivedControl {
  alignas(cmsghdr) char bytes[CMSG_SPACE(sizeof(int) * kDescriptorRoom)];
  static constexpr size_t kLength = CMSG_LEN(sizeof(int) * kDescriptorRoom);
};

// Takes the descriptors of a received message: the first lands in *fd when `keep` is set and fd
// is not null, every other one is closed (*fd is -1 otherwise). Returns why the channel breaks
// when the sender passed more than kDescriptorRoom (every descriptor is then closed), else empty.
std::string TakePassedDescriptors(const msghdr& msg, int* fd, bool keep);

}  // namespace host
