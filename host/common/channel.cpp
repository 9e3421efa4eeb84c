// Making and adopting a channel. The maker's first packet on the socket says which transport the
// pair uses (and, for the rings, carries their memory), so the adopting process needs no other
// configuration.
#include <fcntl.h>
#include <unistd.h>

#include <cstddef>
#include <cstring>

#include "host/common/channel.h"
#include "host/common/posix_call.h"
#include "host/common/shm_channel.h"
#include "host/common/socket_channel.h"

namespace host {
namespace {

struct Hello {
  char magic[8];  // "QBXCHAN"
  uint32_t transport;
  uint32_t pad;
};
// These bytes pass between two processes, so the layout is pinned: 8 + 4 + 4 = 16, without
// padding.
static_assert(sizeof(Hello) == 16);
static_assert(offsetof(Hello, magic) == 0 && offsetof(Hello, transport) == 8 &&
              offsetof(Hello, pad) == 12);

constexpr char kMagic[8] = "QBXCHAN";

}  // namespace

std::pair<std::unique_ptr<Channel>, int> MakeChannelPair(Transport transport) {
  int fds[2];
  if (!MakeSocketPair(fds)) return {};
  auto socket = std::make_unique<SocketChannel>(fds[0]);
  Hello hello{};
  std::memcpy(hello.magic, kMagic, sizeof kMagic);
  hello.transport = static_cast<uint32_t>(transport);
  int rings = transport == Transport::kSharedMemory ? MakeRingsMemory() : -1;
  // The hello is sent before the caller gets fds[1], so it already waits there as the first packet
  // AdoptChannel reads. For a plain socket, rings is -1 and no descriptor travels.
  bool ready = (transport == Transport::kSocket || rings != -1) &&
               socket->Send(&hello, sizeof hello, nullptr, 0, rings);
  if (!ready) {
    if (rings != -1) QBX_POSIX_CALL(close(rings));
    QBX_POSIX_CALL(close(fds[1]));
    return {};
  }
  if (transport == Transport::kSocket) return {std::move(socket), fds[1]};
  // From here rings is left to MapShmChannel, on failure too: neither caller closes it afterwards.
  auto channel = MapShmChannel(std::move(socket), rings, true);
  if (!channel) {
    QBX_POSIX_CALL(close(fds[1]));
    return {};
  }
  return {std::move(channel), fds[1]};
}

std::unique_ptr<Channel> AdoptChannel(int fd) {
  // Keeps this end out of programs executed later, which would otherwise hold it open.
  QBX_POSIX_CALL(fcntl(fd, F_SETFD, FD_CLOEXEC));
  auto socket = std::make_unique<SocketChannel>(fd);
  Hello hello{};
  int rings = -1;
  long n = socket->Receive(&hello, sizeof hello, &rings);
  // The size must be exactly 16, so a peer that went away (0) or an oversized packet (-1) is
  // refused.
  bool known =
      n == static_cast<long>(sizeof hello) && std::memcmp(hello.magic, kMagic, sizeof kMagic) == 0;
  if (known && hello.transport == static_cast<uint32_t>(Transport::kSocket) && rings == -1) {
    return socket;
  }
  if (known && hello.transport == static_cast<uint32_t>(Transport::kSharedMemory) && rings != -1) {
    return MapShmChannel(std::move(socket), rings, false);
  }
  // Reached with a descriptor when the hello is unknown or names the socket transport, which must
  // bring none.
  if (rings != -1) QBX_POSIX_CALL(close(rings));
  return nullptr;
}

}  // namespace host
