#include "host/common/socket_channel.h"

#include <poll.h>
#include <sys/socket.h>
#include <sys/time.h>
#include <sys/uio.h>
#include <unistd.h>

#include <cstring>

#include "host/common/posix_call.h"

namespace host {

SocketChannel::~SocketChannel() { QBX_POSIX_TRY(close(fd_)); }

bool SocketChannel::Send(const void* head, size_t headSize, const void* body, size_t bodySize,
                         int fd) {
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

long SocketChannel::ReceiveNow(void* buffer, size_t capacity, int* fd) {
  return Take(buffer, capacity, fd, MSG_DONTWAIT);
}

long SocketChannel::Take(void* buffer, size_t capacity, int* fd, int flags) {
  iovec part{buffer, capacity};
  msghdr msg{};
  msg.msg_iov = &part;
  msg.msg_iovlen = 1;
  alignas(cmsghdr) char control[CMSG_SPACE(sizeof(int))];
  msg.msg_control = control;
  msg.msg_controllen = sizeof control;
  if (fd) *fd = -1;
  ssize_t n = QBX_POSIX_TRY(recvmsg(fd_, &msg, MSG_CMSG_CLOEXEC | flags));
  if (n <= 0) return 0;
  for (cmsghdr* c = CMSG_FIRSTHDR(&msg); c != nullptr; c = CMSG_NXTHDR(&msg, c)) {
    if (c->cmsg_level == SOL_SOCKET && c->cmsg_type == SCM_RIGHTS) {
      int passed;
      std::memcpy(&passed, CMSG_DATA(c), sizeof passed);
      if (fd)
        *fd = passed;
      else
        QBX_POSIX_TRY(close(passed));
    }
  }
  if (msg.msg_flags & MSG_TRUNC) return -1;
  return n;
}

bool SocketChannel::WaitForPacket(int timeoutMs) {
  pollfd p{fd_, POLLIN, 0};
  // A failed poll is reported as ready: the Receive that follows finds out what is wrong.
  return QBX_POSIX_TRY(poll(&p, 1, timeoutMs)) != 0;
}

// A blocking send that finds no room within the limit fails with EAGAIN.
void SocketChannel::SetSendLimit(int limitMs) {
  timeval limit{limitMs / 1000, (limitMs % 1000) * 1000};
  QBX_POSIX_CALL(setsockopt(fd_, SOL_SOCKET, SO_SNDTIMEO, &limit, sizeof limit));
}

bool SocketChannel::PeerGone() const {
  pollfd p{fd_, POLLRDHUP, 0};
  int n = QBX_POSIX_TRY(poll(&p, 1, 0));
  return n < 0 || (n > 0 && (p.revents & (POLLHUP | POLLRDHUP | POLLERR | POLLNVAL)) != 0);
}

bool MakeSocketPair(int fds[2]) {
  if (QBX_POSIX_CALL(socketpair(AF_UNIX, SOCK_SEQPACKET | SOCK_CLOEXEC, 0, fds)) != 0) return false;
  int size = static_cast<int>(kMaxPacket * 4);
  for (int i = 0; i < 2; ++i) {
    QBX_POSIX_CALL(setsockopt(fds[i], SOL_SOCKET, SO_SNDBUF, &size, sizeof size));
    QBX_POSIX_CALL(setsockopt(fds[i], SOL_SOCKET, SO_RCVBUF, &size, sizeof size));
  }
  return true;
}

}  // namespace host
