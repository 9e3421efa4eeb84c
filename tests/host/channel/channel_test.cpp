// The kernel's transports: both carry the same packets with the same meaning, and the rings
// survive a peer that writes nonsense into the shared memory.
#include <dirent.h>
#include <fcntl.h>
#include <linux/futex.h>
#include <sys/mman.h>
#include <sys/resource.h>
#include <sys/socket.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <cstring>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "host/common/channel.h"
#include "host/common/shm_channel.h"
#include "host/common/socket_channel.h"
#include "tests/support/sanitizers.h"

namespace host {
// Names the transport in the test's listing instead of its bytes.
void PrintTo(Transport transport, std::ostream* out) {
  *out << (transport == Transport::kSocket ? "socket" : "shared memory");
}
}  // namespace host

namespace {

using host::Channel;
using host::Transport;

// Two packets received while the process has no descriptor free (its limit lowered to 64 and every
// slot below filled, both undone before it returns): each one's length, and the descriptor the
// first came with. The limit that cannot be lowered shows as a first length of -2.
struct StarvedReceipt {
  long first = -2;
  int firstFd = -2;
  long second = -2;
};
StarvedReceipt ReceiveTwoWithNoDescriptorFree(Channel& end, char* buffer, size_t size) {
  StarvedReceipt got;
  rlimit saved{};
  if (getrlimit(RLIMIT_NOFILE, &saved) != 0) return got;
  rlimit few = saved;
  few.rlim_cur = 64;
  if (setrlimit(RLIMIT_NOFILE, &few) != 0) return got;
  std::vector<int> filler;
  for (int f; (f = open("/dev/null", O_RDONLY | O_CLOEXEC)) != -1;) filler.push_back(f);
  int fd = 0;
  got.first = end.Receive(buffer, size, &fd);
  got.firstFd = fd;
  got.second = end.Receive(buffer, size, &fd);
  for (int f : filler) close(f);
  setrlimit(RLIMIT_NOFILE, &saved);
  return got;
}

class ChannelTest : public ::testing::TestWithParam<Transport> {
 protected:
  void SetUp() override {
    auto [made, fd] = host::MakeChannelPair(GetParam());
    ASSERT_TRUE(made);
    maker = std::move(made);
    adopted = host::AdoptChannel(fd);
    ASSERT_TRUE(adopted);
  }
  std::unique_ptr<Channel> maker;
  std::unique_ptr<Channel> adopted;
};

std::vector<uint8_t> Pattern(size_t size, int seed) {
  std::vector<uint8_t> bytes(size);
  for (size_t i = 0; i < size; ++i) bytes[i] = static_cast<uint8_t>(i * 7 + seed);
  return bytes;
}

TEST_P(ChannelTest, PacketsKeepBoundariesAndOrderBothWaysAcrossTheRingsEnd) {
  // Sizes that add up to several times a ring, so that packets wrap around its end.
  const size_t sizes[] = {8, 1, 65536 + 256, 4096, 13, 65536, 3, 40000, 65536 + 255};
  std::vector<uint8_t> buffer(host::kMaxPacket);
  for (int round = 0; round < 6; ++round) {
    for (size_t size : sizes) {
      SCOPED_TRACE(std::to_string(round) + "/" + std::to_string(size));
      auto bytes = Pattern(size, round);
      size_t headSize = std::min<size_t>(size, 8);
      ASSERT_TRUE(maker->Send(bytes.data(), headSize, bytes.data() + headSize, size - headSize));
      int fd = 0;
      ASSERT_EQ(adopted->Receive(buffer.data(), buffer.size(), &fd), static_cast<long>(size));
      EXPECT_EQ(fd, -1);
      EXPECT_EQ(std::memcmp(buffer.data(), bytes.data(), size), 0);
      ASSERT_TRUE(adopted->Send(bytes.data(), size, nullptr, 0));
      ASSERT_EQ(maker->Receive(buffer.data(), buffer.size(), nullptr), static_cast<long>(size));
      EXPECT_EQ(std::memcmp(buffer.data(), bytes.data(), size), 0);
    }
  }
}

// A peer that stays but reads nothing holds a sender with a limit no longer than the limit; room
// it makes by reading is taken again, and only its going away counts as gone.
TEST_P(ChannelTest, ASendThatFindsNoRoomWithinItsLimitFailsWhileThePeerStays) {
  maker->SetSendLimit(50);
  const auto packet = Pattern(4096, 1);
  int sent = 0;
  while (sent < 10000 && maker->Send(packet.data(), packet.size(), nullptr, 0)) ++sent;
  EXPECT_GT(sent, 0);
  EXPECT_LT(sent, 10000);
  EXPECT_FALSE(maker->PeerGone());
  std::vector<uint8_t> buffer(host::kMaxPacket);
  for (int i = 0; i < 4; ++i) {
    ASSERT_EQ(adopted->Receive(buffer.data(), buffer.size(), nullptr), 4096);
  }
  EXPECT_TRUE(maker->Send(packet.data(), packet.size(), nullptr, 0));
  adopted.reset();
  EXPECT_TRUE(maker->PeerGone());
}

TEST_P(ChannelTest, ADescriptorTravelsWithItsPacket) {
  int region = memfd_create("test-region", MFD_CLOEXEC);
  ASSERT_NE(region, -1);
  ASSERT_EQ(write(region, "region", 6), 6);
  ASSERT_TRUE(maker->Send("first", 5, nullptr, 0));
  ASSERT_TRUE(maker->Send("with fd", 7, nullptr, 0, region));
  close(region);
  char buffer[16];
  int fd = 0;
  ASSERT_EQ(adopted->Receive(buffer, sizeof buffer, &fd), 5);
  EXPECT_EQ(fd, -1);
  ASSERT_EQ(adopted->Receive(buffer, sizeof buffer, &fd), 7);
  ASSERT_NE(fd, -1);
  char text[8] = {};
  EXPECT_EQ(pread(fd, text, 6, 0), 6);
  EXPECT_STREQ(text, "region");
  close(fd);
}

TEST_P(ChannelTest, APacketLargerThanTheBufferIsDroppedAndTheNextOneArrives) {
  auto big = Pattern(100, 1);
  ASSERT_TRUE(maker->Send(big.data(), big.size(), nullptr, 0));
  ASSERT_TRUE(maker->Send("next", 4, nullptr, 0));
  char buffer[10];
  EXPECT_EQ(adopted->Receive(buffer, sizeof buffer, nullptr), -1);
  EXPECT_EQ(adopted->Receive(buffer, sizeof buffer, nullptr), 4);
  EXPECT_EQ(std::memcmp(buffer, "next", 4), 0);
}

TEST_P(ChannelTest, WaitingForAPacketEndsWithItOrWithTheTime) {
  EXPECT_FALSE(adopted->WaitForPacket(0));
  EXPECT_FALSE(adopted->WaitForPacket(20));
  ASSERT_TRUE(maker->Send("x", 1, nullptr, 0));
  EXPECT_TRUE(adopted->WaitForPacket(1000));
  char c;
  EXPECT_EQ(adopted->Receive(&c, 1, nullptr), 1);
}

TEST_P(ChannelTest, ClosingOneEndEndsTheOthersReceiveAfterWhatWasSent) {
  ASSERT_TRUE(maker->Send("last", 4, nullptr, 0));
  maker.reset();
  char buffer[8];
  EXPECT_EQ(adopted->Receive(buffer, sizeof buffer, nullptr), 4);
  EXPECT_TRUE(adopted->WaitForPacket(1000));
  EXPECT_EQ(adopted->Receive(buffer, sizeof buffer, nullptr), 0);
  EXPECT_EQ(adopted->Fault(), "");
}

TEST_P(ChannelTest, AProcessThatDiesWithoutClosingIsNoticed) {
  auto [made, fd] = host::MakeChannelPair(GetParam());
  pid_t child = fork();
  if (child == 0) {
    auto end = host::AdoptChannel(fd);
    end->Send("bye", 3, nullptr, 0);
    _exit(0);  // no destructors: the channel is never closed
  }
  close(fd);
  char buffer[8];
  EXPECT_EQ(made->Receive(buffer, sizeof buffer, nullptr), 3);
  EXPECT_EQ(made->Receive(buffer, sizeof buffer, nullptr), 0);
  waitpid(child, nullptr, 0);
}

// No peer sends an empty packet: it would read like the end of the channel. It breaks the channel
// instead, and the channel says so.
TEST_P(ChannelTest, AnEmptyPacketBreaksTheChannel) {
  ASSERT_TRUE(adopted->Send(nullptr, 0, nullptr, 0));
  ASSERT_TRUE(adopted->Send("next", 4, nullptr, 0));
  char buffer[8];
  EXPECT_TRUE(maker->WaitForPacket(1000));
  EXPECT_EQ(maker->Receive(buffer, sizeof buffer, nullptr), 0);
  EXPECT_EQ(maker->Receive(buffer, sizeof buffer, nullptr), 0);
  EXPECT_EQ(maker->Fault(), GetParam() == Transport::kSocket ? "empty packet" : "empty frame");
}

// A child the peer forked keeps its end open after the peer's process has ended: no hang-up comes,
// and only the watched process tells that the peer has gone.
TEST_P(ChannelTest, APeerWhoseChildHoldsItsEndIsGoneWhenItsProcessEnds) {
  auto [made, fd] = host::MakeChannelPair(GetParam());
  int gate[2];
  ASSERT_EQ(pipe(gate), 0);
  pid_t child = fork();
  if (child == 0) {
    auto end = host::AdoptChannel(fd);
    end->Send("bye", 3, nullptr, 0);
    if (fork() == 0) {
      char c;
      close(gate[1]);
      (void)!read(gate[0], &c, 1);  // holds the end until the test opens the gate
      _exit(0);
    }
    _exit(0);
  }
  close(fd);
  close(gate[0]);
  made->WatchProcess(child);
  char buffer[8];
  EXPECT_EQ(made->Receive(buffer, sizeof buffer, nullptr), 3);
  EXPECT_TRUE(made->WaitForPacket(5000));
  EXPECT_TRUE(made->PeerGone());
  EXPECT_EQ(made->Receive(buffer, sizeof buffer, nullptr), 0);
  close(gate[1]);
  waitpid(child, nullptr, 0);
}

// A receiver without a free descriptor still gets the packet, without the descriptor, and the
// channel goes on.
TEST_P(ChannelTest, ADescriptorTheReceiverHasNoRoomForIsDroppedAndThePacketArrives) {
  int region = memfd_create("test-region", MFD_CLOEXEC);
  ASSERT_NE(region, -1);
  ASSERT_TRUE(maker->Send("with fd", 7, nullptr, 0, region));
  close(region);
  ASSERT_TRUE(maker->Send("next", 4, nullptr, 0));
  char buffer[16];
  const StarvedReceipt got = ReceiveTwoWithNoDescriptorFree(*adopted, buffer, sizeof buffer);
  EXPECT_EQ(got.first, 7);
  EXPECT_EQ(got.firstFd, -1);
  EXPECT_EQ(got.second, 4);
  EXPECT_EQ(std::memcmp(buffer, "next", 4), 0);
  EXPECT_EQ(adopted->Fault(), "");
}

// Bursts between two processes, each side sleeping while the other fills or drains: large packets
// fill a ring, so the sender also sleeps for room. A wake-up lost on either bell hangs the test.
TEST_P(ChannelTest, BurstsBetweenProcessesWakeTheSleepingSideEveryTime) {
  auto [made, fd] = host::MakeChannelPair(GetParam());
  const size_t burstSizes[][2] = {{1, 16}, {3, 64}, {7, 60000}, {2, 1}, {5, 65536}, {4, 200}};
  constexpr int kRounds = 60;
  pid_t child = fork();
  if (child == 0) {
    auto end = host::AdoptChannel(fd);
    std::vector<uint8_t> buffer(host::kMaxPacket);
    for (int round = 0; round < kRounds; ++round) {
      std::vector<long> sizes;
      for (long n = 0; sizes.empty() || sizes.size() < buffer[0]; sizes.push_back(n)) {
        n = end->Receive(buffer.data(), buffer.size(), nullptr);
        if (n <= 0) _exit(1);
      }
      for (long size : sizes)
        end->Send(Pattern(static_cast<size_t>(size), round).data(), size, nullptr, 0);
    }
    _exit(0);
  }
  close(fd);
  std::vector<uint8_t> buffer(host::kMaxPacket);
  for (int round = 0; round < kRounds; ++round) {
    SCOPED_TRACE(round);
    auto [count, size] = burstSizes[round % std::size(burstSizes)];
    auto bytes = Pattern(size, round);
    bytes[0] = static_cast<uint8_t>(count);  // the child learns the burst's length from the first
    for (size_t i = 0; i < count; ++i) ASSERT_TRUE(made->Send(bytes.data(), size, nullptr, 0));
    bytes[0] = Pattern(size, round)[0];
    for (size_t i = 0; i < count; ++i) {
      ASSERT_EQ(made->Receive(buffer.data(), buffer.size(), nullptr), static_cast<long>(size));
      EXPECT_EQ(std::memcmp(buffer.data(), bytes.data(), size), 0);
    }
  }
  int status = -1;
  waitpid(child, &status, 0);
  EXPECT_EQ(status, 0);
}

// Posted packets wake nobody but keep their place: more of them than a ring holds (the poster
// then rings for room) arrive in order ahead of the packet sent after them, and one that waits in
// the channel is seen by a look that does not sleep.
TEST_P(ChannelTest, PostedPacketsArriveInOrderAheadOfTheNextSentOne) {
  auto [made, fd] = host::MakeChannelPair(GetParam());
  constexpr int kPosted = 12;  // 12 x 64 KiB: three times a ring
  pid_t child = fork();
  if (child == 0) {
    auto end = host::AdoptChannel(fd);
    for (int i = 0; i < kPosted; ++i) {
      if (!end->Post(Pattern(65536, i).data(), 65536, nullptr, 0)) _exit(1);
    }
    _exit(end->Send(Pattern(5, kPosted).data(), 5, nullptr, 0) ? 0 : 1);
  }
  close(fd);
  std::vector<uint8_t> buffer(host::kMaxPacket);
  for (int i = 0; i <= kPosted; ++i) {
    SCOPED_TRACE(i);
    size_t size = i < kPosted ? 65536 : 5;
    ASSERT_TRUE(made->WaitForPacket(10000));
    ASSERT_EQ(made->Receive(buffer.data(), buffer.size(), nullptr), static_cast<long>(size));
    EXPECT_EQ(std::memcmp(buffer.data(), Pattern(size, i).data(), size), 0);
  }
  int status = -1;
  waitpid(child, &status, 0);
  EXPECT_EQ(status, 0);

  ASSERT_TRUE(maker->Post("posted", 6, nullptr, 0));
  EXPECT_TRUE(adopted->WaitForPacket(0));
  EXPECT_EQ(adopted->Receive(buffer.data(), buffer.size(), nullptr), 6);
  EXPECT_FALSE(adopted->WaitForPacket(0));
}

INSTANTIATE_TEST_SUITE_P(Transports, ChannelTest,
                         ::testing::Values(Transport::kSocket, Transport::kSharedMemory),
                         [](const auto& info) {
                           return info.param == Transport::kSocket ? "Socket" : "SharedMemory";
                         });

// Descriptors open in this process.
int OpenDescriptors() {
  int count = 0;
  DIR* dir = opendir("/proc/self/fd");
  for (dirent* e = readdir(dir); e != nullptr; e = readdir(dir)) count += e->d_name[0] != '.';
  closedir(dir);
  return count - 1;  // the listing's own
}

// The kernel's end of a channel and a peer that writes it by hand: on the socket, a packet with
// any number of descriptors; on the rings, a frame that announces a descriptor and the marker
// that carries them beside it.
class HandWrittenPeer : public ::testing::TestWithParam<Transport> {
 protected:
  void SetUp() override {
    int fds[2];
    ASSERT_TRUE(host::MakeSocketPair(fds));
    peer = fds[1];
    auto socket = std::make_unique<host::SocketChannel>(fds[0]);
    if (GetParam() == Transport::kSocket) {
      end = std::move(socket);
      return;
    }
    int rings = host::MakeRingsMemory();
    memory = static_cast<uint8_t*>(
        mmap(nullptr, host::kRingsSize, PROT_READ | PROT_WRITE, MAP_SHARED, rings, 0));
    end = host::MapShmChannel(std::move(socket), rings, true);
  }
  void TearDown() override {
    end.reset();
    if (memory != nullptr) munmap(memory, host::kRingsSize);
    memory = nullptr;
    written = 0;
    close(peer);
  }

  // Sends the packet with `count` descriptors (copies of /dev/null), which the peer then closes.
  void Send(const std::string& packet, int count) {
    std::vector<int> fds;
    for (int i = 0; i < count; ++i) fds.push_back(open("/dev/null", O_RDONLY | O_CLOEXEC));
    const bool rings = memory != nullptr;
    const std::string onSocket = rings ? std::string(packet.empty() ? 0 : 1, 'm') : packet;
    iovec part{const_cast<char*>(onSocket.data()), onSocket.size()};
    msghdr msg{};
    msg.msg_iov = &part;
    msg.msg_iovlen = 1;
    std::vector<uint64_t> control((CMSG_SPACE(sizeof(int) * fds.size()) + 7) / 8);
    if (!fds.empty()) {
      msg.msg_control = control.data();
      msg.msg_controllen = CMSG_SPACE(sizeof(int) * fds.size());
      cmsghdr* c = CMSG_FIRSTHDR(&msg);
      c->cmsg_level = SOL_SOCKET;
      c->cmsg_type = SCM_RIGHTS;
      c->cmsg_len = CMSG_LEN(sizeof(int) * fds.size());
      std::memcpy(CMSG_DATA(c), fds.data(), sizeof(int) * fds.size());
    }
    ASSERT_GE(sendmsg(peer, &msg, 0), 0) << std::strerror(errno);
    for (int fd : fds) close(fd);
    if (rings) Frame(packet, count > 0);
  }

  // Writes the packet into the answers' ring as the peer's loader would, announcing a descriptor.
  void Frame(const std::string& packet, bool passesFd) {
    auto& answers = reinterpret_cast<host::RingControl*>(memory)[1];
    uint8_t* bytes = memory + host::kRingsOffset + host::kRingBytes;
    host::RingFrame frame{static_cast<uint32_t>(std::max<size_t>(packet.size(), 1)),
                          passesFd ? host::kFramePassesFd : 0};
    std::memcpy(bytes + written, &frame, sizeof frame);
    // A packet's bytes, not a string: nothing to terminate.
    // NOLINTNEXTLINE(bugprone-not-null-terminated-result)
    std::memcpy(bytes + written + sizeof frame, packet.data(), packet.size());
    written += sizeof frame + ((frame.size + 7) & ~size_t{7});
    answers.head = written;
  }

  std::unique_ptr<Channel> end;
  int peer = -1;
  uint8_t* memory = nullptr;
  size_t written = 0;
};

// Two descriptors with every packet: each packet arrives with the first, the second is closed at
// once, so that the receiver holds no more descriptors after a thousand packets than before.
TEST_P(HandWrittenPeer, EveryDescriptorBeyondThePacketsOneIsClosed) {
  const int before = OpenDescriptors();
  char buffer[16];
  for (int i = 0; i < 1000; ++i) {
    Send("request", 2);
    int fd = -1;
    ASSERT_EQ(end->Receive(buffer, sizeof buffer, &fd), 7);
    ASSERT_NE(fd, -1);
    close(fd);
  }
  EXPECT_EQ(OpenDescriptors(), before);
  EXPECT_EQ(end->Fault(), "");
  Send("next", 0);
  EXPECT_EQ(end->Receive(buffer, sizeof buffer, nullptr), 4);
}

// What arrives with a packet that is not taken is closed with it: a packet too large for the
// receiver's buffer, a packet whose receiver wants no descriptor, and an empty packet, which breaks
// the channel. More descriptors than the receiver makes room for cut the control message short,
// which breaks the channel too.
TEST_P(HandWrittenPeer, DescriptorsOfAPacketNotTakenAreClosedAndTooManyBreakTheChannel) {
  struct Case {
    const char* what;
    std::string packet;
    int descriptors;
    bool wantsFd;
    long received;
    const char* fault;
  };
  const Case cases[] = {
      {"too large", std::string(100, 'x'), 2, true, -1, ""},
      {"no descriptor wanted", "request", 2, false, 7, ""},
      {"three descriptors", "request", 3, true, 0,
       "control message cut short: more than 2 descriptors passed with one packet"},
      {"forty descriptors", "request", 40, true, 0,
       "control message cut short: more than 2 descriptors passed with one packet"},
      {"empty packet", "", 1, true, 0, "empty packet"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    TearDown();
    SetUp();
    const int before = OpenDescriptors();
    Send(c.packet, c.descriptors);
    char buffer[16];
    int fd = -1;
    EXPECT_EQ(end->Receive(buffer, sizeof buffer, c.wantsFd ? &fd : nullptr), c.received);
    EXPECT_EQ(fd, -1);
    EXPECT_EQ(OpenDescriptors(), before);
    EXPECT_EQ(end->Fault(), c.fault);
  }
}

// The sanitizers' runtime checks memory through a pipe, which a process without a free descriptor
// cannot make, and then reports a sound object as broken ("member call on address ... which does
// not point to an object of type 'Channel'").

// A receiver without a free descriptor gets the packet without any: the system drops what it
// cannot hand over, and that is no fault of the sender.
TEST_P(HandWrittenPeer, TwoDescriptorsForAReceiverWithNoneFreeAreDroppedAndThePacketArrives) {
  if (qbxtest::kAddressSanitizer)
    GTEST_SKIP() << "the sanitizers' runtime needs descriptors of its own";
  Send("request", 2);
  Send("next", 0);
  char buffer[16];
  const StarvedReceipt got = ReceiveTwoWithNoDescriptorFree(*end, buffer, sizeof buffer);
  EXPECT_EQ(got.first, 7);
  EXPECT_EQ(got.firstFd, -1);
  EXPECT_EQ(got.second, 4);
  EXPECT_EQ(end->Fault(), "");
}

INSTANTIATE_TEST_SUITE_P(Transports, HandWrittenPeer,
                         ::testing::Values(Transport::kSocket, Transport::kSharedMemory),
                         [](const auto& info) {
                           return info.param == Transport::kSocket ? "Socket" : "SharedMemory";
                         });

TEST(Channel, AnythingButAChannelsEndIsRefused) {
  int fds[2];
  ASSERT_TRUE(host::MakeSocketPair(fds));
  ASSERT_EQ(write(fds[0], "not a greeting", 14), 14);
  EXPECT_EQ(host::AdoptChannel(fds[1]), nullptr);
  close(fds[0]);
}

// A maker's channel whose shared memory the test writes as a misbehaving peer would.
struct HostileRings {
  HostileRings() {
    int fds[2];
    EXPECT_TRUE(host::MakeSocketPair(fds));
    peerSocket = fds[1];
    int rings = host::MakeRingsMemory();
    memory = static_cast<uint8_t*>(
        mmap(nullptr, host::kRingsSize, PROT_READ | PROT_WRITE, MAP_SHARED, rings, 0));
    channel = host::MapShmChannel(std::make_unique<host::SocketChannel>(fds[0]), rings, true);
  }
  ~HostileRings() {
    channel.reset();
    munmap(memory, host::kRingsSize);
    close(peerSocket);
  }
  host::RingControl& Answers() { return reinterpret_cast<host::RingControl*>(memory)[1]; }
  void Frame(uint64_t at, uint32_t size, uint32_t flags) {
    host::RingFrame frame{size, flags};
    std::memcpy(memory + host::kRingsOffset + host::kRingBytes + at % host::kRingBytes, &frame,
                sizeof frame);
  }
  uint8_t* memory;
  int peerSocket;
  std::unique_ptr<Channel> channel;
};

TEST(SharedMemoryRings, APeerThatWritesNonsenseIsTreatedAsGone) {
  struct Case {
    const char* what;
    uint64_t head;
    uint32_t frameSize;
    uint32_t flags;
    const char* fault;
  };
  // clang-format off
  const Case cases[] = {
      {"head beyond the ring", host::kRingBytes + 8, 8, 0,
       "ring head 262152 bytes ahead of what was read, more than the ring holds (262144)"},
      {"head behind the tail", ~uint64_t{0}, 8, 0,
       "ring head 18446744073709551615 bytes ahead of what was read, more than the ring holds "
       "(262144)"},
      {"less than a frame", 4, 8, 0,
       "ring head 4 bytes ahead of what was read, less than a frame (8)"},
      {"frame larger than a packet", 16, host::kMaxPacket + 1, 0,
       "frame of 65793 bytes, more than the largest packet (65792)"},
      {"frame beyond the head", 16, 64, 0, "frame of 64 bytes runs past the 16 bytes written"},
      {"empty frame", 8, 0, 0, "empty frame"},
      {"descriptor that never came", 16, 8, host::kFramePassesFd,
       "frame announces a descriptor that never came"},
  };
  // clang-format on
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    HostileRings rings;
    rings.Frame(0, c.frameSize, c.flags);
    rings.Answers().head = c.head;
    std::vector<uint8_t> buffer(host::kMaxPacket);
    EXPECT_TRUE(rings.channel->WaitForPacket(0));
    EXPECT_EQ(rings.channel->Receive(buffer.data(), buffer.size(), nullptr), 0);
    EXPECT_EQ(rings.channel->Receive(buffer.data(), buffer.size(), nullptr), 0);
    EXPECT_EQ(rings.channel->Fault(), c.fault);
  }
}

TEST(SharedMemoryRings, APeerThatClaimsToHaveReadUnsentBytesIsTreatedAsGone) {
  HostileRings rings;
  reinterpret_cast<host::RingControl*>(rings.memory)[0].tail = 64;  // nothing was ever sent
  EXPECT_FALSE(rings.channel->Send("x", 1, nullptr, 0));
  char c;
  EXPECT_EQ(rings.channel->Receive(&c, 1, nullptr), 0);
  EXPECT_EQ(rings.channel->Fault(), "ring tail 64 bytes beyond what was written");
}

// The kernel's end never closes the rings while it holds them, and an object's end closes its
// socket before them: rings closed while the peer's socket is still there were closed by the peer.
TEST(SharedMemoryRings, APeerThatClosesItsRingWhileItStaysHasBrokenTheChannel) {
  HostileRings rings;
  rings.Answers().closed = 1;
  char c;
  EXPECT_TRUE(rings.channel->WaitForPacket(0));
  EXPECT_EQ(rings.channel->Receive(&c, 1, nullptr), 0);
  EXPECT_EQ(rings.channel->Fault(), "closed its ring");
  close(rings.peerSocket);
  rings.peerSocket = -1;
  EXPECT_EQ(rings.channel->Fault(), "closed its ring");  // it stays what it was
}

TEST(SharedMemoryRings, AnEndLetGoOfIsNoFault) {
  auto [maker, fd] = host::MakeChannelPair(Transport::kSharedMemory);
  auto adopted = host::AdoptChannel(fd);
  ASSERT_TRUE(adopted->Send("last", 4, nullptr, 0));
  adopted.reset();
  char buffer[8];
  EXPECT_EQ(maker->Receive(buffer, sizeof buffer, nullptr), 4);
  EXPECT_EQ(maker->Receive(buffer, sizeof buffer, nullptr), 0);
  EXPECT_EQ(maker->Fault(), "");
}

// The peer's half of the doorbells, written by hand: it sleeps without a time limit, so a wake
// the channel fails to ring hangs it, and it rings only when the channel says it sleeps.
struct HandRungPeer {
  explicit HandRungPeer(HostileRings& rings)
      : in(reinterpret_cast<host::RingControl*>(rings.memory)[0]),
        out(rings.Answers()),
        inBytes(rings.memory + host::kRingsOffset),
        outBytes(rings.memory + host::kRingsOffset + host::kRingBytes) {}

  // Waits, with no time limit, for a packet of 8 bytes; returns its first byte.
  uint8_t Take() {
    std::atomic_ref<uint64_t> head(in.head);
    for (;;) {
      const uint32_t seen = std::atomic_ref<uint32_t>(in.dataBell).load();
      std::atomic_ref<uint32_t>(in.dataWaiting).store(1);
      std::atomic_thread_fence(std::memory_order_seq_cst);
      if (head.load(std::memory_order_acquire) != read) break;
      syscall(SYS_futex, &in.dataBell, FUTEX_WAIT, seen, nullptr, nullptr, 0);
    }
    std::atomic_ref<uint32_t>(in.dataWaiting).store(0);
    host::RingFrame frame;
    std::memcpy(&frame, inBytes + read % host::kRingBytes, sizeof frame);
    const uint8_t first = inBytes[(read + sizeof frame) % host::kRingBytes];
    read += sizeof frame + 8;
    std::atomic_ref<uint64_t>(in.tail).store(read, std::memory_order_release);
    return frame.size == 8 ? first : 0;
  }

  // Writes a packet of 8 bytes and rings when `ring` is set and the channel sleeps.
  void Give(uint8_t first, bool ring = true) {
    const host::RingFrame frame{8, 0};
    uint8_t bytes[8] = {first};
    std::memcpy(outBytes + written % host::kRingBytes, &frame, sizeof frame);
    std::memcpy(outBytes + (written + sizeof frame) % host::kRingBytes, bytes, sizeof bytes);
    written += sizeof frame + sizeof bytes;
    std::atomic_ref<uint64_t>(out.head).store(written, std::memory_order_release);
    std::atomic_thread_fence(std::memory_order_seq_cst);
    if (!ring || std::atomic_ref<uint32_t>(out.dataWaiting).exchange(0) == 0) return;
    std::atomic_ref<uint32_t>(out.dataBell).fetch_add(1);
    syscall(SYS_futex, &out.dataBell, FUTEX_WAKE, 1, nullptr, nullptr, 0);
  }

  host::RingControl& in;   // the channel's packets
  host::RingControl& out;  // the answers
  const uint8_t* inBytes;
  uint8_t* outBytes;
  uint64_t read = 0, written = 0;
};

// Two threads hand packets back and forth as fast as they can, each sleeping as soon as it has
// nothing: the sleeper's announcement and the ringer's look at it race every round. The peer's
// sleeps have no time limit, so one wake the channel fails to ring hangs the test.
TEST(SharedMemoryRings, ExchangesHammeredFromTwoThreadsLoseNoWake) {
  HostileRings rings;
  HandRungPeer peer(rings);
  constexpr int kRounds = 100000;
  std::thread echo([&] {
    for (int round = 0; round < kRounds; ++round) peer.Give(peer.Take());
  });
  int mismatches = 0;
  uint8_t packet[8] = {};
  for (int round = 0; round < kRounds; ++round) {
    packet[0] = static_cast<uint8_t>(round);
    ASSERT_TRUE(rings.channel->Send(packet, sizeof packet, nullptr, 0));
    uint8_t answer[8];
    ASSERT_EQ(rings.channel->Receive(answer, sizeof answer, nullptr), 8);
    mismatches += answer[0] != packet[0];
  }
  echo.join();
  EXPECT_EQ(mismatches, 0);
  EXPECT_EQ(rings.channel->Fault(), "");
}

// A peer that lies about the doorbells costs the kernel's end no more than a late look: a packet
// written without a ring, or under a sleep flag the peer took down, is still found; a bell rung
// over and over with nothing written ends no wait before its time and holds none past it.
TEST(SharedMemoryRings, APeerThatLiesAboutTheDoorbellsCannotHoldAWait) {
  {
    HostileRings rings;
    HandRungPeer peer(rings);
    std::thread liar([&] {
      while (std::atomic_ref<uint32_t>(peer.out.dataWaiting).load() == 0) sched_yield();
      std::atomic_ref<uint32_t>(peer.out.dataWaiting).store(0);  // taken down, never rung
      peer.Give(7, false);
    });
    uint8_t answer[8];
    EXPECT_TRUE(rings.channel->WaitForPacket(10000));
    liar.join();
    ASSERT_EQ(rings.channel->Receive(answer, sizeof answer, nullptr), 8);
    EXPECT_EQ(answer[0], 7);
  }
  {
    HostileRings rings;
    HandRungPeer peer(rings);
    std::atomic<bool> done{false};
    std::thread ringer([&] {
      // Every sleep is rung at once: no sleep of the channel's lasts until its own time is up.
      while (!done.load()) {
        if (std::atomic_ref<uint32_t>(peer.out.dataWaiting).exchange(0) == 0) {
          sched_yield();
          continue;
        }
        std::atomic_ref<uint32_t>(peer.out.dataBell).fetch_add(1);
        syscall(SYS_futex, &peer.out.dataBell, FUTEX_WAKE, 1, nullptr, nullptr, 0);
      }
    });
    EXPECT_FALSE(rings.channel->WaitForPacket(50));
    EXPECT_FALSE(rings.channel->WaitForPacket(0));
    done.store(true);
    ringer.join();
    EXPECT_EQ(rings.channel->Fault(), "");
  }
}

TEST(SharedMemoryRings, RecordLayoutIsFixed) {
  host::RingControl control{};
  uint8_t bytes[sizeof control];
  control.head = 0x0102030405060708;
  control.closed = 0x11121314;
  std::memcpy(bytes, &control, sizeof control);
  EXPECT_EQ(bytes[0], 0x08);
  EXPECT_EQ(bytes[7], 0x01);
  EXPECT_EQ(bytes[32], 0x14);
  EXPECT_EQ(bytes[35], 0x11);
}

}  // namespace
