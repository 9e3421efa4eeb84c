// The kernel's transport: one bidirectional channel between the kernel and each object process.
// Packets keep their boundaries and may carry one file descriptor (a shared memory region).
//
// Everything above this interface (kernel scheduling, loader calls) sees only packets, so the
// transport can move to shared-memory rings with futex wake-ups without touching the rest.
#pragma once

#include <cstddef>
#include <memory>
#include <utility>

namespace host {

class Channel {
 public:
  virtual ~Channel() = default;
  // Sends one packet made of a head and a body (either may be empty), passing `fd` along when it is
  // not -1. False when the peer has gone away.
  virtual bool Send(const void* head, size_t headSize, const void* body, size_t bodySize,
                    int fd = -1) = 0;
  // Receives one packet. Returns its size, 0 when the peer has gone away, -1 when the packet does
  // not fit into capacity (it is dropped). A passed descriptor lands in *fd (else -1).
  virtual long Receive(void* buffer, size_t capacity, int* fd) = 0;
  // Waits at most timeoutMs for a packet (or the peer's going away) to be ready for Receive.
  // False when the time ran out first.
  virtual bool WaitForPacket(int timeoutMs) = 0;
};

// A connected pair: first stays with the kernel, second is handed to the child process.
std::pair<std::unique_ptr<Channel>, int> MakeChannelPair();
// Wraps an inherited descriptor (the child's end).
std::unique_ptr<Channel> AdoptChannel(int fd);

// Largest packet the transport carries: a message of up to 64 KiB plus its record head.
inline constexpr size_t kMaxPacket = 65536 + 256;

}  // namespace host
