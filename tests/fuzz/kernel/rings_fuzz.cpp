// The kernel's end of a shared-memory channel reading rings that an object process writes as it
// likes. Each input is a series of steps, each one byte choosing what the object does next:
//   0: writes a block of bytes into its ring at an offset   1: moves its ring's head
//   2: moves the tail of the kernel's ring                  3: sends a descriptor marker with
//                                                               0 to 3 descriptors
//   4: sets the closed flag of a ring                       5: writes a ring's bells and sleep
//                                                               flags as it likes
// and after each step the kernel reads what is there and sends a packet (doorbell words the object
// lies about hold neither past its limit). A packet read is never larger than the buffer, and
// since the object neither lets go of the channel nor goes away, a channel that reads as gone has
// been broken and says how. No descriptor passed stays open.
#include <dirent.h>
#include <sys/mman.h>
#include <sys/socket.h>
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

// A one-byte marker on the socket with `count` copies of the descriptor along.
void SendMarker(int socket, int fd, int count) {
  char marker = 0;
  iovec part{&marker, 1};
  msghdr msg{};
  msg.msg_iov = &part;
  msg.msg_iovlen = 1;
  alignas(cmsghdr) char control[CMSG_SPACE(sizeof(int) * 3)] = {};
  if (count > 0) {
    msg.msg_control = control;
    msg.msg_controllen = CMSG_SPACE(sizeof(int) * static_cast<size_t>(count));
    cmsghdr* c = CMSG_FIRSTHDR(&msg);
    c->cmsg_level = SOL_SOCKET;
    c->cmsg_type = SCM_RIGHTS;
    c->cmsg_len = CMSG_LEN(sizeof(int) * static_cast<size_t>(count));
    for (int i = 0; i < count; ++i) std::memcpy(CMSG_DATA(c) + i * sizeof(int), &fd, sizeof fd);
  }
  sendmsg(socket, &msg, MSG_DONTWAIT | MSG_NOSIGNAL);
}

int OpenDescriptors() {
  DIR* dir = opendir("/proc/self/fd");
  if (dir == nullptr) std::abort();
  int count = 0;
  for (dirent* e = readdir(dir); e != nullptr; e = readdir(dir)) count += e->d_name[0] != '.';
  closedir(dir);
  return count;
}

uint64_t Position(qbxfuzz::FuzzInput& in) {
  const uint64_t low = static_cast<uint32_t>(in.Word());
  return low | (uint64_t{static_cast<uint32_t>(in.Word())} << 32);
}

// The object's steps, each followed by the kernel's read and a packet of its own.
void RunSteps(qbxfuzz::FuzzInput& in) {
  Rings rings;
  std::vector<uint8_t> buffer(4096);
  while (!in.Done()) {
    switch (in.Byte() % 6) {
      case 0: {
        const size_t at = in.Half() % host::kRingBytes;
        auto block = in.Block(host::kRingBytes - at);
        if (!block.empty()) std::memcpy(rings.Answers() + at, block.data(), block.size());
        break;
      }
      case 1: rings.Control(1).head = Position(in); break;
      case 2: rings.Control(0).tail = Position(in); break;
      case 3: SendMarker(rings.peer, rings.peer, in.Byte() % 4); break;
      case 4: rings.Control(in.Byte() % 2).closed = 1; break;
      default: {
        host::RingControl& control = rings.Control(in.Byte() % 2);
        control.dataBell = static_cast<uint32_t>(in.Word());
        control.dataWaiting = static_cast<uint32_t>(in.Word());
        control.spaceBell = static_cast<uint32_t>(in.Word());
        control.spaceWaiting = static_cast<uint32_t>(in.Word());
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
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  qbxfuzz::FuzzInput in(data, size);
  const int descriptors = OpenDescriptors();
  RunSteps(in);
  if (OpenDescriptors() != descriptors) {
    std::fprintf(stderr, "a passed descriptor stayed open\n");
    std::abort();
  }
  return 0;
}
