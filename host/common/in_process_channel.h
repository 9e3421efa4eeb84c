// The channel to a program that runs inside the kernel's process, on a stack of its own
// (coroutine.h), instead of in a process of its own. The kernel's end is an ordinary Channel, so
// the kernel serves such a program's requests on the one path it serves every program's; the
// program's loader speaks through the other end as it speaks to the kernel from a process.
//
// A packet is copied into the queue of its direction; a descriptor sent along is duplicated, and
// the receiver closes its copy as it would one passed over a socket. Either end refuses a packet
// larger than kMaxPacket (Send returns false), as the rings do. The program runs only while
// the kernel waits for one of its packets (WaitForPacket, Receive), and then until it waits for a
// packet of the kernel that has not come, or ends. So a packet to the kernel costs no switch of
// address space, no system call and no wake-up: the kernel takes it as soon as the program waits.
//
// Closing the kernel's end lets a program that waits see its channel end and leave, as a process
// sees its kernel go away; Abandon() first ends it where it stands, as a killed process ends.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "host/common/channel.h"
#include "host/common/coroutine.h"

namespace host {

// What a program inside the kernel's process gets in place of a process's arguments and
// environment.
struct InProcessStart {
  Channel* channel = nullptr;  // its end, valid while the program runs
  std::vector<std::string> arguments;
  std::vector<std::pair<std::string, std::string>> environment;
};
// Starts such a program and serves it until its channel ends.
using InProcessMain = void (*)(const InProcessStart& start);

class InProcessChannel final : public Channel {
 public:
  // `program` runs with the program's end once the kernel first waits for a packet. When it
  // returns (or leaves through Coroutine::Exit), the kernel sees the peer gone.
  explicit InProcessChannel(std::function<void(Channel&)> program);
  ~InProcessChannel() override;

  // False when no stack could be had for the program.
  bool Ready() const { return coroutine_.Ready(); }
  // Why the program was ended as crashed (Coroutine::Crash); empty when it was not.
  const std::string& Crash() const { return coroutine_.Crash(); }
  // Ends the program where it stands: it runs no more, not even to see its channel end.
  void Abandon() { abandoned_ = true; }

  bool Send(const void* head, size_t headSize, const void* body, size_t bodySize,
            int fd = -1) override;
  long Receive(void* buffer, size_t capacity, int* fd) override;
  bool WaitForPacket(int timeoutMs) override;
  void SetSendLimit(int) override {}
  bool PeerGone() const override { return abandoned_ || coroutine_.Finished(); }
  void WatchProcess(pid_t) override {}

 private:
  // Packets of one direction, in order: each a frame of its size, its descriptor and its bytes.
  class Queue {
   public:
    bool Empty() const { return read_ == bytes_.size(); }
    void Push(const void* head, size_t headSize, const void* body, size_t bodySize, int fd);
    // The next packet's size, or -1 when it does not fit (it is dropped, with its descriptor).
    long Pop(void* buffer, size_t capacity, int* fd);
    // Closes the descriptors of the packets nobody will take.
    void Clear();

   private:
    std::vector<uint8_t> bytes_;
    size_t read_ = 0;
  };

  class ProgramEnd;
  // Runs the program until it waits for a packet, unless one of its own is waiting already.
  void RunProgram();

  Queue toProgram_;
  Queue toKernel_;
  bool kernelGone_ = false;
  bool abandoned_ = false;
  bool started_ = false;
  std::unique_ptr<ProgramEnd> programEnd_;
  std::function<void(Channel&)> program_;
  Coroutine coroutine_;
};

}  // namespace host
