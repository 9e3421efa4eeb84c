#include "host/common/socket_channel.h"

#include <poll.h>
#include <sys/socket.h>
#include <sys/syscall.h>
#include <sys/uio.h>
#include <time.h>
#include <unistd.h>

#include <cstring>
#include <string>
#include <utility>

#include "host/common/passed_descriptors.h"
#include "host/common/posix_call.h"

namespace host {
namespace {

// Take's result when nothing is there yet (a non-waiting receive).
constexpr long kNothingYet = -2;

int64_t MonotonicMs() {
  timespec t;
  clock_gettime(CLOCK_MONOTONIC, &t);
  return int64_t{t.tv_sec} * 1000 + t.tv_nsec / 1000000;
}

}  // namespace

SocketChannel::~SocketChannel() {
  QBX_POSIX_TRY(close(fd_));
  if (process_ != -1) QBX_POSIX_TRY(close(process_));
}

// The peer's process may end while a child it forked keeps the socket open, so that no hang-up
// ever comes: a pidfd beside the socket tells. Where the system offers none, only the hang-up does.
void SocketChannel::WatchProcess(pid_t pid) {
  if (process_ != -1) QBX_POSIX_TRY(close(process_));
  process_ = static_cast<int>(QBX_POSIX_TRY(syscall(SYS_pidfd_open, pid, 0)));
}

SocketChannel::Ready SocketChannel::Await(short events, int timeoutMs) const {
  pollfd p[2] = {{fd_, events, 0}, {process_, POLLIN, 0}};
  const int n = QBX_POSIX_TRY(poll(p, process_ == -1 ? 1 : 2, timeoutMs));
  // A failed poll counts as ready: the call that follows finds out what is wrong.
  if (n < 0 || p[0].revents != 0) return Ready::kSocket;
  return n > 0 ? Ready::kProcessGone : Ready::kTimeUp;
}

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
  const int64_t start = sendLimitMs_ > 0 ? MonotonicMs() : 0;
  for (;;) {
    if (QBX_POSIX_TRY(sendmsg(fd_, &msg, MSG_NOSIGNAL | MSG_DONTWAIT)) >= 0) return true;
    if (errno != EAGAIN && errno != EWOULDBLOCK) return false;
    int leftMs = -1;
    if (sendLimitMs_ > 0) {
      leftMs = static_cast<int>(sendLimitMs_ - (MonotonicMs() - start));
      if (leftMs <= 0) return false;
    }
    if (Await(POLLOUT, leftMs) != Ready::kSocket) return false;
  }
}

long SocketChannel::Receive(void* buffer, size_t capacity, int* fd) {
  if (!fault_.empty()) return 0;
  if (process_ == -1) return Take(buffer, capacity, fd, 0);
  // What the process sent before it ended is read first.
  for (;;) {
    long n = Take(buffer, capacity, fd, MSG_DONTWAIT);
    if (n != kNothingYet) return n;
    if (Await(POLLIN, -1) == Ready::kProcessGone) return 0;
  }
}

long SocketChannel::ReceiveNow(void* buffer, size_t capacity, int* fd) {
  long n = Take(buffer, capacity, fd, MSG_DONTWAIT);
  return n == kNothingYet ? 0 : n;
}

long SocketChannel::Take(void* buffer, size_t capacity, int* fd, int flags) {
  iovec part{buffer, capacity};
  msghdr msg{};
  msg.msg_iov = &part;
  msg.msg_iovlen = 1;
  ReceivedControl control;
  msg.msg_control = control.bytes;
  msg.msg_controllen = ReceivedControl::kLength;
  if (fd) *fd = -1;
  ssize_t n = QBX_POSIX_TRY(recvmsg(fd_, &msg, MSG_CMSG_CLOEXEC | flags));
  if (n < 0 && (flags & MSG_DONTWAIT) && (errno == EAGAIN || errno == EWOULDBLOCK)) {
    return kNothingYet;
  }
  if (n < 0) return 0;
  // What came along is taken even with a packet that is dropped or breaks the channel: a dropped
  // packet's descriptor is closed, and so is every one beyond the first.
  const bool whole = n > 0 && (msg.msg_flags & MSG_TRUNC) == 0;
  std::string broken = TakePassedDescriptors(msg, fd, whole);
  // An empty packet reads like the peer's end; no peer sends one, so it breaks the channel.
  if (broken.empty() && n == 0 && !PeerGone()) broken = "empty packet";
  if (!broken.empty()) {
    if (fault_.empty()) fault_ = std::move(broken);
    return 0;
  }
  if (n == 0) return 0;
  return whole ? n : -1;
}

bool SocketChannel::WaitForPacket(int timeoutMs) {
  return Await(POLLIN, timeoutMs) != Ready::kTimeUp;
}

bool SocketChannel::PeerGone() const {
  pollfd p[2] = {{fd_, POLLRDHUP, 0}, {process_, POLLIN, 0}};
  int n = QBX_POSIX_TRY(poll(p, process_ == -1 ? 1 : 2, 0));
  return n < 0 || (p[0].revents & (POLLHUP | POLLRDHUP | POLLERR | POLLNVAL)) != 0 ||
         (process_ != -1 && p[1].revents != 0);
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
