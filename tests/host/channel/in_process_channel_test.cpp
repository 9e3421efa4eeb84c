// The channel to a program inside the kernel's process: the program runs only while the kernel
// waits for its packets, packets keep their order and boundaries both ways, a descriptor arrives as
// a copy of its own, and the end of the kernel's side lets a waiting program leave (unless it was
// abandoned, as a killed process is).
#include "host/common/in_process_channel.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

using host::Channel;
using host::InProcessChannel;

// The buffer is not on the program's stack: an abandoned program's stack holds nothing to free.
std::string Take(Channel& channel) {
  static std::vector<char> buffer(host::kMaxPacket);
  int fd = -1;
  long n = channel.Receive(buffer.data(), buffer.size(), &fd);
  if (fd != -1) close(fd);
  return n < 0 ? "<too large>" : std::string(buffer.data(), static_cast<size_t>(n));
}

void Put(Channel& channel, const std::string& head, const std::string& body = "") {
  ASSERT_TRUE(channel.Send(head.data(), head.size(), body.data(), body.size()));
}

// The program answers each packet with "re:" and the packet, after two one-way packets of its own;
// it leaves when its channel ends, saying so.
struct Echo {
  std::vector<std::string> log;
  void operator()(Channel& end) {
    for (;;) {
      std::string got = Take(end);
      if (got.empty()) break;
      log.push_back("got " + got);
      Put(end, "note ", got);
      Put(end, "re:", got);
    }
    log.push_back("channel ended");
  }
};

TEST(InProcessChannel, TheProgramRunsOnlyWhileTheKernelWaitsAndPacketsKeepTheirOrder) {
  Echo echo;
  InProcessChannel channel([&](Channel& end) { echo(end); });
  ASSERT_TRUE(channel.Ready());
  Put(channel, "a");
  Put(channel, "b", "c");
  EXPECT_EQ(echo.log, std::vector<std::string>{});  // nothing ran yet
  EXPECT_TRUE(channel.WaitForPacket(0));
  // The program took both packets before it waited again; its packets come in the order sent.
  EXPECT_EQ(echo.log, (std::vector<std::string>{"got a", "got bc"}));
  for (const char* expected : {"note a", "re:a", "note bc", "re:bc"}) {
    EXPECT_EQ(Take(channel), expected);
  }
  // Receive alone also lets the program run when nothing of it waits.
  Put(channel, "d");
  EXPECT_EQ(Take(channel), "note d");
  EXPECT_EQ(Take(channel), "re:d");
  EXPECT_FALSE(channel.PeerGone());
}

TEST(InProcessChannel, APacketLargerThanTheBufferIsDroppedAndTheNextOneComes) {
  InProcessChannel channel([](Channel& end) {
    Put(end, std::string(100, 'x'));
    Put(end, "small");
    Take(end);
  });
  std::vector<char> buffer(10);
  int fd = -1;
  EXPECT_EQ(channel.Receive(buffer.data(), buffer.size(), &fd), -1);
  EXPECT_EQ(fd, -1);
  EXPECT_EQ(channel.Receive(buffer.data(), buffer.size(), &fd), 5);
  EXPECT_EQ(std::string(buffer.data(), 5), "small");
}

// As over a socket, the receiver gets a descriptor of its own for the same file, and closes it.
TEST(InProcessChannel, ADescriptorArrivesAsACopyOfItsOwn) {
  char path[] = "/tmp/qbx-in-process-XXXXXX";
  const int file = mkstemp(path);
  ASSERT_NE(file, -1);
  unlink(path);
  int received = -1;
  ino_t inode = 0;
  InProcessChannel channel([&](Channel& end) {
    char byte;
    end.Receive(&byte, 1, &received);
    struct stat info {};
    if (received != -1 && fstat(received, &info) == 0) inode = info.st_ino;
    Put(end, "done");
    Take(end);
  });
  ASSERT_TRUE(channel.Send("x", 1, nullptr, 0, file));
  EXPECT_EQ(Take(channel), "done");
  struct stat mine {};
  ASSERT_EQ(fstat(file, &mine), 0);
  EXPECT_NE(received, -1);
  EXPECT_NE(received, file);
  EXPECT_EQ(inode, mine.st_ino);
  EXPECT_EQ(fcntl(received, F_GETFD) & FD_CLOEXEC, FD_CLOEXEC);
  close(received);
  close(file);
}

// No end takes a packet larger than the largest: its size is never cut to the 32 bits of a frame,
// nor a head and body added so that the sum wraps. What either end took arrives whole.
TEST(InProcessChannel, APacketLargerThanTheLargestIsRefusedAtEitherEnd) {
  struct Case {
    size_t head;
    size_t body;
    bool taken;
  };
  const Case cases[] = {
      {host::kMaxPacket, 0, true},       {8, host::kMaxPacket - 8, true},
      {host::kMaxPacket + 1, 0, false},  {8, host::kMaxPacket - 7, false},
      {8, (size_t{1} << 32) + 5, false},  // cut to 32 bits it would read as 13
      {8, SIZE_MAX - 3, false},           // added to the head it would wrap to 4
  };
  static std::vector<char> bytes(host::kMaxPacket + 1, 'b');
  auto send = [&](Channel& end, const Case& c) {
    return end.Send(bytes.data(), c.head, bytes.data(), c.body);
  };
  std::vector<bool> programTook;
  InProcessChannel channel([&](Channel& end) {
    for (const Case& c : cases) programTook.push_back(send(end, c));
    Put(end, "done");
    Take(end);
  });
  std::vector<bool> kernelTook;
  for (const Case& c : cases) kernelTook.push_back(send(channel, c));
  const std::vector<bool> expected = {true, true, false, false, false, false};
  EXPECT_EQ(kernelTook, expected);
  std::vector<char> buffer(host::kMaxPacket);
  int fd = -1;
  for (int i = 0; i < 2; ++i) {
    EXPECT_EQ(channel.Receive(buffer.data(), buffer.size(), &fd),
              static_cast<long>(host::kMaxPacket));
  }
  EXPECT_EQ(programTook, expected);
  EXPECT_EQ(Take(channel), "done");
}

struct EndCase {
  const char* name;
  bool abandon;
  std::vector<std::string> log;
};

class InProcessChannelEnd : public ::testing::TestWithParam<EndCase> {};

// Closing the kernel's end lets the waiting program see it and leave before the close returns; an
// abandoned program runs no more.
TEST_P(InProcessChannelEnd, AWaitingProgramLeavesUnlessAbandoned) {
  Echo echo;
  {
    InProcessChannel channel([&](Channel& end) { echo(end); });
    Put(channel, "a");
    EXPECT_EQ(Take(channel), "note a");
    if (GetParam().abandon) {
      channel.Abandon();
      EXPECT_TRUE(channel.PeerGone());
      EXPECT_FALSE(channel.Send("b", 1, nullptr, 0));
    }
  }
  EXPECT_EQ(echo.log, GetParam().log);
}

INSTANTIATE_TEST_SUITE_P(Ends, InProcessChannelEnd,
                         ::testing::Values(EndCase{"Closed", false, {"got a", "channel ended"}},
                                           EndCase{"Abandoned", true, {"got a"}}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(InProcessChannel, AProgramThatEndsIsAPeerGone) {
  InProcessChannel channel([](Channel& end) { Put(end, "last"); });
  EXPECT_EQ(Take(channel), "last");
  EXPECT_EQ(Take(channel), "");
  EXPECT_TRUE(channel.PeerGone());
  EXPECT_TRUE(channel.WaitForPacket(0));
  EXPECT_FALSE(channel.Send("x", 1, nullptr, 0));
}

// A program that waits with nothing sent, while the kernel waits for it, holds the kernel only
// for the wait's time, so that the kernel's watchdog can end it.
TEST(InProcessChannel, AProgramThatWaitsWithNothingSentLetsTheWaitRunOut) {
  int waits = 0;
  InProcessChannel channel([&](Channel& end) {
    ++waits;
    Take(end);
  });
  EXPECT_FALSE(channel.WaitForPacket(1));
  EXPECT_FALSE(channel.WaitForPacket(1));
  EXPECT_EQ(waits, 1);
  EXPECT_FALSE(channel.PeerGone());
}

}  // namespace
