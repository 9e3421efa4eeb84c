// Channel over two single-producer rings in one shared memfd, with a futex doorbell per ring.
// The socket pair stays beside the rings: a region's memfd still travels over it, and its hang-up
// tells a waiting side that the peer process has gone (a dead process rings no doorbell).
//
// Each side trusts nothing the other writes into the shared memory: positions are checked against
// the ring's size and every packet is copied out of the ring before anybody reads it.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>

#include "host/common/channel.h"
#include "host/common/socket_channel.h"

namespace host {

// Shared memory of one channel: two RingControl records, then the two rings' bytes.
// Ring 0 carries packets from the side that made the channel (the kernel), ring 1 the answers.
struct RingControl {
  uint64_t head;          // bytes written so far (only the producer writes it)
  uint64_t tail;          // bytes read so far (only the consumer writes it)
  uint32_t dataBell;      // futex word: bumped when bytes arrive while the consumer sleeps
  uint32_t dataWaiting;   // 1 while the consumer sleeps on dataBell (the ringer sets it to 0)
  uint32_t spaceBell;     // futex word: bumped when room frees while the producer sleeps
  uint32_t spaceWaiting;  // 1 while the producer sleeps on spaceBell (the ringer sets it to 0)
  uint32_t closed;        // 1 once either side has closed the channel
  uint32_t pad[7];
};
static_assert(sizeof(RingControl) == 64);
static_assert(offsetof(RingControl, head) == 0 && offsetof(RingControl, tail) == 8 &&
              offsetof(RingControl, dataBell) == 16 && offsetof(RingControl, dataWaiting) == 20 &&
              offsetof(RingControl, spaceBell) == 24 && offsetof(RingControl, spaceWaiting) == 28 &&
              offsetof(RingControl, closed) == 32 && offsetof(RingControl, pad) == 36);

// Each packet in a ring: this frame, then `size` bytes, padded to a multiple of 8.
struct RingFrame {
  uint32_t size;
  uint32_t flags;  // kFramePassesFd: the packet's descriptor waits on the socket
};
static_assert(sizeof(RingFrame) == 8);
static_assert(offsetof(RingFrame, size) == 0 && offsetof(RingFrame, flags) == 4);
inline constexpr uint32_t kFramePassesFd = 1;

inline constexpr size_t kRingBytes = 256 * 1024;  // room for several of the largest packets
inline constexpr size_t kRingsOffset = 4096;  // the rings' bytes start a page after the controls
inline constexpr size_t kRingsSize = kRingsOffset + 2 * kRingBytes;
static_assert(kRingBytes >= 2 * (kMaxPacket + sizeof(RingFrame) + 8));

// A fresh, zeroed memfd of kRingsSize bytes (close-on-exec), sealed against being cut or grown
// (sealed_memory.h), or -1.
int MakeRingsMemory();
// Maps the rings and wraps the socket. `maker` is true on the side that made the channel.
// Returns null when the memory cannot be mapped.
std::unique_ptr<Channel> MapShmChannel(std::unique_ptr<SocketChannel> socket, int ringsFd,
                                       bool maker);

}  // namespace host
