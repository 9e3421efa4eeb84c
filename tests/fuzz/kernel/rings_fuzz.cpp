// The kernel's end of a shared-memory channel reading rings that an object process writes as it
// likes. Each input is a series of steps, each one byte choosing what the object does next:
//   0: writes a block of bytes into its ring at an offset   1: moves its ring's head
//   2: moves the tail of the kernel's ring                  3: sends a descriptor marker, with or
//                                                               without a descriptor
// and after each step the kernel reads what is there and sends a packet. A packet read is never
// larger than the buffer, and since the object neither closes the channel nor goes away, a
// channel that reads as gone has been broken and says how.
#include <sys/mman.h>
#include <unistd.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <vector>

#include "host/common/shm_channel.h"
#include "host/common/socket_channel.h"
#include "tests/fuzz/fuzz_input.h"

namespace {

struct Rings {
  Rings() {
    int fds[2];
    if (!host::MakeSocketPair(fds)) std::abort();
    peer = fds[1];
    int rings = host::MakeRingsMemory();
    memory = static_cast<uint8_t*>(
        mmap(nullptr, host::kRingsSize, PROT_READ | PROT_WRITE, MAP_SHARED, rings, 0));
    if (memory == MAP_FAILED) std::abort();
    channel = host::MapShmChannel(std::make_unique<host::SocketChannel>(fds[0]), rings, true);
    if (!channel) std::abort();
    channel->SetSendLimit(1);  // a ring the object never drains holds the kernel no longer
  }
  ~Rings() {
    channel.reset();
    munmap(memory, host::kRingsSize);
    close(peer);
  }
  host::RingControl& Control(int ring) {
    return reinterpret_cast<host::RingControl*>(memory)[ring];
  }
  uint8_t* Answers() { return memory + host::kRingsOffset + host::kRingBytes; }

  uint8_t* memory;
  int peer;
  std::unique_ptr<host::Channel> channel;
};

uint64_t Position(qbxfuzz::FuzzInput& in) {
  const uint64_t low = static_cast<uint32_t>(in.Word());
  return low | (uint64_t{static_cast<uint32_t>(in.Word())} << 32);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  qbxfuzz::FuzzInput in(data, size);
  Rings rings;
  std::vector<uint8_t> buffer(4096);
  while (!in.Done()) {
    switch (in.Byte() % 4) {
      case 0: {
        const size_t at = in.Half() % host::kRingBytes;
        auto block = in.Block(host::kRingBytes - at);
        if (!block.empty()) std::memcpy(rings.Answers() + at, block.data(), block.size());
        break;
      }
      case 1: rings.Control(1).head = Position(in); break;
      case 2: rings.Control(0).tail = Position(in); break;
      default: {
        host::SocketChannel socket(dup(rings.peer));
        socket.SetSendLimit(1);
        char marker = 0;
        socket.Send(&marker, 1, nullptr, 0, in.Byte() % 2 ? rings.peer : -1);
      }
    }
    if (rings.channel->WaitForPacket(0)) {
      int fd = -1;
      const long n = rings.channel->Receive(buffer.data(), buffer.size(), &fd);
      if (n > static_cast<long>(buffer.size())) std::abort();
      if (fd != -1) close(fd);
      if (n == 0 && rings.channel->Fault().empty()) {
        std::fprintf(stderr, "the channel reads as gone without a reason\n");
        std::abort();
      }
      if (n == 0) break;
    }
    rings.channel->Send("kernel", 6, nullptr, 0);
  }
  return 0;
}
