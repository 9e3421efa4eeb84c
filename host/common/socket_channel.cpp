// Channel over a SOCK_SEQPACKET Unix socket pair: packet boundaries are kept by the socket, and a
// region's memfd travels as SCM_RIGHTS ancillary data.
#include <fcntl.h>
#include <poll.h>
#include <sys/socket.h>
#include <sys/uio.h>
#include <unistd.h>

#include <cstring>

#include "host/common/channel.h"
#include "host/common/posix_call.h"

namespace host {
namespace {

class SocketChannel final : public Channel {
 public:
  explicit SocketChannel(int fd) : fd_(fd) {}
  ~SocketChannel() override { QBX_POSIX_TRY(close(fd_)); }

  bool Send(const void* head, size_t headSize, const void* body, size_t bodySize,
            int fd) override {
    iovec parts[2] = {{const_cast<void*>(head), headSize}, {const_cast<void*>(body), bodySize}};
    msghdr msg{};
    msg.msg_iov = parts;
    msg.msg_iovlen = bodySize > 0 ? 2 : 1;
    alignas(cmsghdr) char control[CMSG_SPACE(sizeof(int))];
    if (fd != -1) {
      std::memset(control, 0, sizeof control);
      msg.msg_control = control;
      msg.msg_controllen = sizeof control;
      cmsghdr* c = CMSG_FIRSTHDR(&msg);
      c->cmsg_level = SOL_SOCKET;
      c->cmsg_type = SCM_RIGHTS;
      c->cmsg_len = CMSG_LEN(sizeof(int));
      std::memcpy(CMSG_DATA(c), &fd, sizeof fd);
    }
    return QBX_POSIX_TRY(sendmsg(fd_, &msg, MSG_NOSIGNAL)) >= 0;
  }

  long Receive(void* buffer, size_t capacity, int* fd) override {
    iovec part{buffer, capacity};
    msghdr msg{};
    msg.msg_iov = &part;
    msg.msg_iovlen = 1;
    alignas(cmsghdr) char control[CMSG_SPACE(sizeof(int))];
    msg.msg_control = control;
    msg.msg_controllen = sizeof control;
    if (fd) *fd = -1;
    ssize_t n = QBX_POSIX_TRY(recvmsg(fd_, &msg, MSG_CMSG_CLOEXEC));
    if (n <= 0) return 0;
    for (cmsghdr* c = CMSG_FIRSTHDR(&msg); c != nullptr; c = CMSG_NXTHDR(&msg, c)) {
      if (c->cmsg_level == SOL_SOCKET && c->cmsg_type == SCM_RIGHTS) {
        int passed;
        std::memcpy(&passed, CMSG_DATA(c), sizeof passed);
        if (fd) *fd = passed;
        else QBX_POSIX_TRY(close(passed));
      }
    }
    if (msg.msg_flags & MSG_TRUNC) return -1;
    return n;
  }

  bool WaitForPacket(int timeoutMs) override {
    pollfd p{fd_, POLLIN, 0};
    // A failed poll is reported as ready: the Receive that follows finds out what is wrong.
    return QBX_POSIX_TRY(poll(&p, 1, timeoutMs)) != 0;
  }

 private:
  int fd_;
};

}  // namespace

std::pair<std::unique_ptr<Channel>, int> MakeChannelPair() {
  int fds[2];
  if (QBX_POSIX_CALL(socketpair(AF_UNIX, SOCK_SEQPACKET | SOCK_CLOEXEC, 0, fds)) != 0) return {};
  int size = static_cast<int>(kMaxPacket * 4);
  for (int fd : fds) {
    QBX_POSIX_CALL(setsockopt(fd, SOL_SOCKET, SO_SNDBUF, &size, sizeof size));
    QBX_POSIX_CALL(setsockopt(fd, SOL_SOCKET, SO_RCVBUF, &size, sizeof size));
  }
  return {std::make_unique<SocketChannel>(fds[0]), fds[1]};
}

std::unique_ptr<Channel> AdoptChannel(int fd) {
  QBX_POSIX_CALL(fcntl(fd, F_SETFD, FD_CLOEXEC));
  return std::make_unique<SocketChannel>(fd);
}

}  // namespace host
