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
  long Receive(void* buffer, size_t capacity, int* fd) override;
  bool WaitForPacket(int timeoutMs) override;
  // Receive without waiting: 0 when no packet is there.
  long ReceiveNow(void* buffer, size_t capacity, int* fd);
  void SetSendLimit(int limitMs) override { sendLimitMs_ = limitMs > 0 ? limitMs : -1; }
  bool PeerGone() const override;
  void WatchProcess(pid_t pid) override;
  std::string Fault() const override { return fault_; }

 private:
  enum class Ready { kSocket, kProcessGone, kTimeUp };
  // Waits until the socket is ready for `events`, the watched process has ended, or timeoutMs
  // (-1: no limit) has passed.
  Ready Await(short events, int timeoutMs) const;
  long Take(void* buffer, size_t capacity, int* fd, int flags);
  int fd_;
  int process_ = -1;      // a pidfd of the peer's process, when watched
  int sendLimitMs_ = -1;  // longest wait for room; -1: none
  std::string fault_;     // why the peer counts as gone although it is there
};

// A connected pair of SOCK_SEQPACKET sockets sized for the largest packet; false on failure.
bool MakeSocketPair(int fds[2]);

}  // namespace host
