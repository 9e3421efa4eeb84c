// The descriptor that the kernel's first packet on a program's channel carries: the rings' memory
// file on the shared-memory transport, none on the socket transport.
#pragma once

#include <sys/socket.h>

#include <cstring>

namespace hostile {

// Receives the first packet from `channel` with the recvmsg flags given (MSG_PEEK leaves it for
// the loader) and returns its descriptor, -1 when it has none; false when no packet could be
// received (errno says why).
inline bool DescriptorOfFirstPacket(int channel, int flags, int* fd) {
  char hello[16];
  iovec part{hello, sizeof hello};
  alignas(cmsghdr) char control[CMSG_SPACE(sizeof(int))] = {};
  msghdr message{};
  message.msg_iov = &part;
  message.msg_iovlen = 1;
  message.msg_control = control;
  message.msg_controllen = sizeof control;
  *fd = -1;
  if (recvmsg(channel, &message, flags | MSG_CMSG_CLOEXEC) <= 0) return false;
  const cmsghdr* c = CMSG_FIRSTHDR(&message);
  if (c != nullptr && c->cmsg_level == SOL_SOCKET && c->cmsg_type == SCM_RIGHTS) {
    std::memcpy(fd, CMSG_DATA(c), sizeof *fd);
  }
  return true;
}

}  // namespace hostile
