// Round trips through the host kernel beside baselines measured in the same run:
//   raw       two processes ping-pong 64-byte packets over a Unix socket pair;
//   relay     the same exchange through a bare relay process that only forwards packets;
//   shm       the raw ping-pong and the relay over the shared-memory rings (the floor of that
//             transport), on every CPU and on one CPU as the robot runs; and on one CPU a
//             ping-pong with two echo processes in turn, the pattern of a kernel that serves one
//             object after another (each hand-off switches to another address space);
//   call      a Call round trip between two objects through the kernel;
//   send      a Send that starts an invocation, there and back (two Sends per round trip).
// The kernel runs twice: today's design (socket, every CPU) and the new one (shared-memory rings,
// the whole robot on one CPU). Prints each median and p99 (microseconds) and the ratios to the
// bare socket relay.
//   kernel_bench [ROUND_TRIPS]
#include <sched.h>
#include <sys/wait.h>
#include <unistd.h>

#include <climits>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "bench/kernel/stats.h"
#include "host/common/channel.h"

namespace {

constexpr size_t kMessage = 64;

// Echoes every packet back until the channel closes.
[[noreturn]] void Echo(host::Channel& c) {
  char buffer[kMessage];
  while (c.Receive(buffer, sizeof buffer, nullptr) > 0) c.Send(buffer, kMessage, nullptr, 0);
  std::_Exit(0);
}

// Forwards packets from one channel to the other and back, strictly alternating.
[[noreturn]] void Relay(host::Channel& toClient, host::Channel& toServer) {
  char buffer[kMessage];
  while (toClient.Receive(buffer, sizeof buffer, nullptr) > 0) {
    toServer.Send(buffer, kMessage, nullptr, 0);
    if (toServer.Receive(buffer, sizeof buffer, nullptr) <= 0) break;
    toClient.Send(buffer, kMessage, nullptr, 0);
  }
  std::_Exit(0);
}

RoundTrips PingPong(host::Channel& c, int rounds) {
  char buffer[kMessage] = {1};
  std::vector<uint64_t> ns;
  for (int i = 0; i < rounds; ++i) {
    uint64_t t0 = NowNs();
    c.Send(buffer, kMessage, nullptr, 0);
    c.Receive(buffer, sizeof buffer, nullptr);
    ns.push_back(NowNs() - t0);
  }
  return Summarise(ns);
}

RoundTrips Raw(int rounds, host::Transport transport) {
  auto [mine, theirs] = host::MakeChannelPair(transport);
  pid_t child = fork();
  if (child == 0) {
    mine.reset();
    Echo(*host::AdoptChannel(theirs));
  }
  close(theirs);
  RoundTrips r = PingPong(*mine, rounds);
  mine.reset();
  waitpid(child, nullptr, 0);
  return r;
}

// The relay makes its own channel to the echo, so each end is held by the process that uses it.
RoundTrips Relayed(int rounds, host::Transport transport) {
  auto [client, relayClient] = host::MakeChannelPair(transport);
  pid_t relay = fork();
  if (relay == 0) {
    client.reset();
    auto [relayServer, server] = host::MakeChannelPair(transport);
    pid_t echo = fork();
    if (echo == 0) {
      relayServer.reset();
      close(relayClient);
      Echo(*host::AdoptChannel(server));
    }
    close(server);
    Relay(*host::AdoptChannel(relayClient), *relayServer);
  }
  close(relayClient);
  RoundTrips r = PingPong(*client, rounds);
  client.reset();
  waitpid(relay, nullptr, 0);
  return r;
}

// Two echo processes answered in turn: every hand-off goes to another process than the last one.
RoundTrips InTurn(int rounds) {
  std::unique_ptr<host::Channel> ends[2];
  pid_t children[2];
  for (int i = 0; i < 2; ++i) {
    auto [mine, theirs] = host::MakeChannelPair(host::Transport::kSharedMemory);
    children[i] = fork();
    if (children[i] == 0) {
      ends[0].reset();
      mine.reset();
      Echo(*host::AdoptChannel(theirs));
    }
    close(theirs);
    ends[i] = std::move(mine);
  }
  char buffer[kMessage] = {1};
  std::vector<uint64_t> ns;
  for (int i = 0; i < rounds; ++i) {
    host::Channel& c = *ends[i % 2];
    uint64_t t0 = NowNs();
    c.Send(buffer, kMessage, nullptr, 0);
    c.Receive(buffer, sizeof buffer, nullptr);
    ns.push_back(NowNs() - t0);
  }
  for (int i = 0; i < 2; ++i) {
    ends[i].reset();
    waitpid(children[i], nullptr, 0);
  }
  return Summarise(ns);
}

// Confines this process (and the processes it forks) to the CPU it runs on, as the kernel places
// a robot; returns the former set.
cpu_set_t OnThisCpu() {
  cpu_set_t all, one;
  sched_getaffinity(0, sizeof all, &all);
  CPU_ZERO(&one);
  CPU_SET(sched_getcpu(), &one);
  sched_setaffinity(0, sizeof one, &one);
  return all;
}

std::string OwnDirectory() {
  char self[PATH_MAX];
  ssize_t n = readlink("/proc/self/exe", self, sizeof self - 1);
  self[n > 0 ? n : 0] = 0;
  std::string path = self;
  return path.substr(0, path.rfind('/'));
}

// Boots the kernel with a server and a client object and reads the client's figures.
bool ThroughKernel(int rounds, const char* design, RoundTrips* call, RoundTrips* send) {
  char dir[] = "/tmp/qbx-bench-XXXXXX";
  if (mkdtemp(dir) == nullptr) return false;
  std::string base = dir;
  std::ofstream(base + "/bench.boot")
      << design << "program Server zelko_benchobject server\n"
      << "program Client zelko_benchobject client Server " << rounds << "\n";
  std::string command = OwnDirectory() + "/zelko " + base + "/bench.boot --output " + base +
                        "/out > " + base + "/stdout.txt 2>&1";
  if (std::system(command.c_str()) != 0) return false;
  std::ifstream console(base + "/out/Client.console");
  std::string what;
  double median, p99;
  int found = 0;
  while (console >> what >> median >> p99) {
    if (what == "call") *call = {median, p99}, ++found;
    if (what == "send") *send = {median, p99}, ++found;
  }
  return found == 2;
}

void Line(const char* name, const RoundTrips& r, const RoundTrips* relay) {
  std::printf("%-24s median %8.2f us   p99 %8.2f us", name, r.medianUs, r.p99Us);
  if (relay) {
    std::printf("   ratio to relay: median %.2f  p99 %.2f", r.medianUs / relay->medianUs,
                r.p99Us / relay->p99Us);
  }
  std::printf("\n");
}

}  // namespace

int main(int argc, char** argv) {
  int rounds = argc > 1 ? std::atoi(argv[1]) : 20000;
  if (rounds <= 0) {
    std::fprintf(stderr, "usage: kernel_bench [ROUND_TRIPS]\n");
    return 2;
  }
  RoundTrips raw = Raw(rounds, host::Transport::kSocket);
  RoundTrips relay = Relayed(rounds, host::Transport::kSocket);
  RoundTrips shmRaw = Raw(rounds, host::Transport::kSharedMemory);
  RoundTrips shmRelay = Relayed(rounds, host::Transport::kSharedMemory);
  cpu_set_t every = OnThisCpu();
  RoundTrips oneRaw = Raw(rounds, host::Transport::kSharedMemory);
  RoundTrips oneRelay = Relayed(rounds, host::Transport::kSharedMemory);
  RoundTrips oneInTurn = InTurn(rounds);
  sched_setaffinity(0, sizeof every, &every);
  RoundTrips call[2], send[2];
  const char* designs[2] = {"transport socket\ncpu all\n", "transport shm\ncpu one\n"};
  for (int d = 0; d < 2; ++d) {
    if (!ThroughKernel(rounds, designs[d], &call[d], &send[d])) {
      std::fprintf(stderr, "kernel_bench: the kernel run failed\n");
      return 1;
    }
  }
  std::printf("%d round trips of %zu-byte messages\n", rounds, kMessage);
  Line("raw socket ping-pong", raw, &relay);
  Line("bare relay (socket)", relay, nullptr);
  Line("shm floor: ping-pong", shmRaw, &relay);
  Line("shm floor: relay", shmRelay, &relay);
  Line("shm, one CPU: ping-pong", oneRaw, &relay);
  Line("shm, one CPU: relay", oneRelay, &relay);
  Line("shm, one CPU: 2 in turn", oneInTurn, &relay);
  Line("Call, socket/all CPUs", call[0], &relay);
  Line("Call, shm/one CPU", call[1], &relay);
  Line("Send, socket/all CPUs", send[0], &relay);
  Line("Send, shm/one CPU", send[1], &relay);
  return 0;
}
