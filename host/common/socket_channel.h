// Channel over a SOCK_SEQPACKET Unix socket pair: packet boundaries are kept by the socket, and a
// region's memfd travels as SCM_RIGHTS ancillary data.
#pragma once

#include "host/common/channel.h"

namespace host {

class SocketChannel final : public Channel {
 public:
  explicit SocketChannel(int fd) : fd_(fd) {}
  ~SocketChannel() override;
  bool Send(const void* head, size_t headSize, const void* body, size_t bodySize, int fd) override;
  long Receive(void* buffer, size_t capacity, int* fd) override {
    return Take(buffer, capacity, fd, 0);
  }
  bool WaitForPacket(int timeoutMs) override;
  // Receive without waiting: 0 when no packet is there.
  long ReceiveNow(void* buffer, size_t capacity, int* fd);
  void SetSendLimit(int limitMs) override;
  bool PeerGone() const override;

 private:
  long Take(void* buffer, size_t capacity, int* fd, int flags);
  int fd_;
};

// A connected pair of SOCK_SEQPACKET sockets sized for the largest packet; false on failure.
bool MakeSocketPair(int fds[2]);

}  // namespace host
