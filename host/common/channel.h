// The kernel's transport: one bidirectional channel between the kernel and each object process.
// Packets keep their boundaries and may carry one file descriptor (a shared memory region).
//
// Everything above this interface (kernel scheduling, loader calls) sees only packets. Two
// transports carry them: a SOCK_SEQPACKET socket pair (socket_channel.h), or two shared-memory
// rings with futex doorbells beside that socket (shm_channel.h).
#pragma once

#include <sys/types.h>

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <utility>

namespace host {

class Channel {
 public:
  virtual ~Channel() = default;
  // Sends one packet made of a head and a body (either may be empty), passing `fd` along when it is
  // not -1. False when the peer has gone away.
  virtual bool Send(const void* head, size_t headSize, const void* body, size_t bodySize,
                    int fd = -1) = 0;
  // Sends one packet without waking a peer that sleeps: the peer takes it, in order, with the next
  // packet that does wake it (or when it next looks). For packets that need no answer and are
  // followed by one that does: the sender runs on instead of handing the CPU over for each.
  virtual bool Post(const void* head, size_t headSize, const void* body, size_t bodySize) {
    return Send(head, headSize, body, bodySize);
  }
  // Receives one packet. Returns its size, 0 when the peer has gone away, -1 when the packet does
  // not fit into capacity (it is dropped). A passed descriptor lands in *fd (else -1).
  virtual long Receive(void* buffer, size_t capacity, int* fd) = 0;
  // Waits at most timeoutMs for a packet (or the peer's going away) to be ready for Receive.
  // False when the time ran out first.
  virtual bool WaitForPacket(int timeoutMs) = 0;
  // Bounds how long Send and Post wait for room while the peer reads nothing: past limitMs (> 0)
  // they fail. Unbounded until set.
  virtual void SetSendLimit(int limitMs) = 0;
  // True once the peer has closed its end or died.
  virtual bool PeerGone() const = 0;
  // Watches the peer's process as well as its end of the channel: once that process has ended,
  // the peer counts as gone although another process (a child it forked) still holds the end.
  virtual void WatchProcess(pid_t pid) = 0;
  // Why the peer counts as gone when it broke the channel (positions or frames that cannot be);
  // empty when it simply went away.
  virtual std::string Fault() const { return {}; }
};

enum class Transport : uint32_t { kSocket = 1, kSharedMemory = 2 };

// A connected pair: first stays with the kernel, second is handed to the child process. Null
// first on failure.
std::pair<std::unique_ptr<Channel>, int> MakeChannelPair(Transport transport = Transport::kSocket);
// Wraps an inherited descriptor (the child's end) in the transport its maker chose; null when the
// descriptor is not the end of a channel pair.
std::unique_ptr<Channel> AdoptChannel(int fd);

// Largest packet the transport carries: a message of up to 64 KiB plus its record head.
inline constexpr size_t kMaxPacket = 65536 + 256;
// True when a head and a body together make a packet no larger than kMaxPacket (without adding
// sizes that could wrap).
inline bool FitsPacket(size_t headSize, size_t bodySize) {
  return headSize <= kMaxPacket && bodySize <= kMaxPacket - headSize;
}

}  // namespace host
