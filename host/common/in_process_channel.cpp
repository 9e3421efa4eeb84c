#include "host/common/in_process_channel.h"

#include <fcntl.h>
#include <time.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

#include "host/common/posix_call.h"

namespace host {
namespace {

struct Frame {
  uint32_t size;
  int32_t fd;
};
static_assert(sizeof(Frame) == 8);
static_assert(offsetof(Frame, size) == 0 && offsetof(Frame, fd) == 4);

}  // namespace

// The program's end: what the loader inside the kernel's process sends and receives through.
class InProcessChannel::ProgramEnd final : public Channel {
 public:
  explicit ProgramEnd(InProcessChannel& link) : link_(link) {}

  bool Send(const void* head, size_t headSize, const void* body, size_t bodySize, int fd) override {
    if (link_.kernelGone_ || !FitsPacket(headSize, bodySize)) return false;
    link_.toKernel_.Push(head, headSize, body, bodySize, fd);
    return true;
  }
  // Waits (the kernel runs meanwhile) until the kernel has sent a packet or closed its end.
  long Receive(void* buffer, size_t capacity, int* fd) override {
    while (link_.toProgram_.Empty() && !link_.kernelGone_) Coroutine::Suspend();
    if (link_.toProgram_.Empty()) {
      *fd = -1;
      return 0;
    }
    return link_.toProgram_.Pop(buffer, capacity, fd);
  }
  bool WaitForPacket(int) override {
    if (link_.toProgram_.Empty() && !link_.kernelGone_) Coroutine::Suspend();
    return !link_.toProgram_.Empty() || link_.kernelGone_;
  }
  void SetSendLimit(int) override {}
  bool PeerGone() const override { return link_.kernelGone_; }
  void WatchProcess(pid_t) override {}

 private:
  InProcessChannel& link_;
};

void InProcessChannel::Queue::Push(const void* head, size_t headSize, const void* body,
                                   size_t bodySize, int fd) {
  // Both ends refuse a packet larger than kMaxPacket before it comes here, so its size fits.
  static_assert(kMaxPacket <= UINT32_MAX);
  Frame frame{static_cast<uint32_t>(headSize + bodySize), -1};
  // The receiver owns what it gets, as after a socket. Without a descriptor left to copy it into,
  // the packet goes without it, as a socket hands it to a process that has none left.
  if (fd != -1) frame.fd = QBX_POSIX_CALL(fcntl(fd, F_DUPFD_CLOEXEC, 0));
  const size_t at = bytes_.size();
  bytes_.resize(at + sizeof frame + frame.size);
  std::memcpy(bytes_.data() + at, &frame, sizeof frame);
  if (headSize > 0) std::memcpy(bytes_.data() + at + sizeof frame, head, headSize);
  if (bodySize > 0) std::memcpy(bytes_.data() + at + sizeof frame + headSize, body, bodySize);
}

long InProcessChannel::Queue::Pop(void* buffer, size_t capacity, int* fd) {
  Frame frame;
  std::memcpy(&frame, bytes_.data() + read_, sizeof frame);
  const uint8_t* bytes = bytes_.data() + read_ + sizeof frame;
  read_ += sizeof frame + frame.size;
  long size = static_cast<long>(frame.size);
  *fd = -1;
  if (frame.size > capacity) {
    if (frame.fd != -1) QBX_POSIX_CALL(close(frame.fd));
    size = -1;
  } else {
    std::memcpy(buffer, bytes, frame.size);
    *fd = frame.fd;
  }
  if (Empty()) {
    bytes_.clear();  // keeps its memory for the next packets
    read_ = 0;
  }
  return size;
}

void InProcessChannel::Queue::Clear() {
  for (size_t at = read_; at < bytes_.size();) {
    Frame frame;
    std::memcpy(&frame, bytes_.data() + at, sizeof frame);
    if (frame.fd != -1) QBX_POSIX_CALL(close(frame.fd));
    at += sizeof frame + frame.size;
  }
  bytes_.clear();
  read_ = 0;
}

InProcessChannel::InProcessChannel(std::function<void(Channel&)> program)
    : programEnd_(std::make_unique<ProgramEnd>(*this)),
      program_(std::move(program)),
      coroutine_([this] { program_(*programEnd_); }) {}

InProcessChannel::~InProcessChannel() {
  kernelGone_ = true;
  // A program that waits sees its channel end and leaves, as a process whose kernel went away.
  if (started_ && !abandoned_ && !coroutine_.Finished()) coroutine_.Resume();
  toProgram_.Clear();
  toKernel_.Clear();
}

void InProcessChannel::RunProgram() {
  if (!toKernel_.Empty() || abandoned_ || kernelGone_) return;
  started_ = true;
  coroutine_.Resume();
}

bool InProcessChannel::Send(const void* head, size_t headSize, const void* body, size_t bodySize,
                            int fd) {
  if (PeerGone() || !FitsPacket(headSize, bodySize)) return false;
  toProgram_.Push(head, headSize, body, bodySize, fd);
  return true;
}

long InProcessChannel::Receive(void* buffer, size_t capacity, int* fd) {
  RunProgram();
  if (abandoned_ || toKernel_.Empty()) {
    *fd = -1;
    return 0;
  }
  return toKernel_.Pop(buffer, capacity, fd);
}

// The program has its packet ready by the time it waits. One that waits with nothing sent (a
// program and a kernel each waiting for the other) would hold the kernel in a loop without end:
// the wait then lasts its time, so that the watchdog sees it as it sees a silent process.
bool InProcessChannel::WaitForPacket(int timeoutMs) {
  RunProgram();
  if (!toKernel_.Empty() || PeerGone()) return true;
  timespec wait{timeoutMs / 1000, static_cast<long>(timeoutMs % 1000) * 1000000};
  QBX_POSIX_TRY(nanosleep(&wait, &wait));  // an interrupted wait goes on for what was left
  return false;
}

}  // namespace host
