// Benchmark of object communication through the host kernel: round trips of one notify (subject
// to observer) and one ready (observer to subject, handing the region back) between two object
// programs, beside a bare relay of the same run: two processes exchanging packets of the same
// sizes (32 and 24 bytes) through a third process that only forwards them. Prints the median and
// p99 round trip, messages per second, and the kernel's ratios to the relay, for today's design
// (socket, every CPU) and the new one (shared-memory rings, the whole robot on one CPU).
//
//   build/bin/comm_bench [ROUNDS]
#include <poll.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <sstream>
#include <stdexcept>
#include <string>
#include <vector>

namespace {

using Clock = std::chrono::steady_clock;

struct Figures {
  double medianUs = 0;
  double p99Us = 0;
  double msgsPerSecond = 0;
};

// Forwards every packet between a and b until one side closes.
[[noreturn]] void Relay(int a, int b) {
  char buffer[512];
  pollfd fds[2] = {{a, POLLIN, 0}, {b, POLLIN, 0}};
  for (;;) {
    if (poll(fds, 2, -1) < 0) _exit(1);
    for (int i = 0; i < 2; ++i) {
      if (!(fds[i].revents & (POLLIN | POLLHUP))) continue;
      ssize_t n = recv(fds[i].fd, buffer, sizeof buffer, 0);
      if (n <= 0) _exit(0);
      if (send(fds[1 - i].fd, buffer, static_cast<size_t>(n), 0) != n) _exit(1);
    }
  }
}

Figures BareRelay(int rounds) {
  int toRelay[2], toEcho[2];
  if (socketpair(AF_UNIX, SOCK_SEQPACKET, 0, toRelay) != 0 ||
      socketpair(AF_UNIX, SOCK_SEQPACKET, 0, toEcho) != 0) {
    throw std::runtime_error("socketpair failed");
  }
  pid_t relay = fork();
  if (relay == 0) {
    close(toRelay[0]);
    close(toEcho[1]);
    Relay(toRelay[1], toEcho[0]);
  }
  pid_t echo = fork();
  if (echo == 0) {
    close(toRelay[0]);
    close(toRelay[1]);
    close(toEcho[0]);
    char buffer[64];
    char answer[24] = {};
    while (recv(toEcho[1], buffer, sizeof buffer, 0) > 0) send(toEcho[1], answer, sizeof answer, 0);
    _exit(0);
  }
  close(toRelay[1]);
  close(toEcho[0]);
  close(toEcho[1]);

  char notify[32] = {};
  char ready[64];
  std::vector<double> gaps;
  gaps.reserve(static_cast<size_t>(rounds));
  Clock::time_point first = Clock::now();
  for (int i = 0; i < rounds; ++i) {
    Clock::time_point start = Clock::now();
    send(toRelay[0], notify, sizeof notify, 0);
    recv(toRelay[0], ready, sizeof ready, 0);
    gaps.push_back(std::chrono::duration<double, std::micro>(Clock::now() - start).count());
  }
  double seconds = std::chrono::duration<double>(Clock::now() - first).count();
  close(toRelay[0]);
  waitpid(relay, nullptr, 0);
  waitpid(echo, nullptr, 0);
  std::sort(gaps.begin(), gaps.end());
  return {gaps[gaps.size() / 2], gaps[gaps.size() * 99 / 100], 2.0 * rounds / seconds};
}

std::string BinDirectory() {
  char path[4096];
  ssize_t n = readlink("/proc/self/exe", path, sizeof path - 1);
  if (n <= 0) throw std::runtime_error("cannot find the program's directory");
  std::string p(path, static_cast<size_t>(n));
  return p.substr(0, p.rfind('/'));
}

Figures ThroughKernel(int rounds, const char* design) {
  char pattern[] = "/tmp/qbx-comm-bench-XXXXXX";
  if (mkdtemp(pattern) == nullptr) throw std::runtime_error("mkdtemp failed");
  std::string dir = pattern;
  std::ofstream(dir + "/bench.cfg") << "Bench.Data.Blob.S Bench.Data.Blob.O\n";
  std::ofstream(dir + "/bench.boot") << design
                                     << "connections bench.cfg\ntime fast\noutput out\n"
                                        "program OServiceManager OServiceManager\n"
                                        "program Src comm_bench_object source "
                                     << rounds << "\nprogram Dst comm_bench_object sink\n";
  std::string command =
      BinDirectory() + "/zelko " + dir + "/bench.boot > " + dir + "/stdout.txt 2>&1";
  if (std::system(command.c_str()) != 0) throw std::runtime_error("the kernel run failed: " + dir);
  std::ifstream console(dir + "/out/Src.console");
  std::string word;
  long long count = 0, medianNs = 0, p99Ns = 0;
  double rate = 0;
  console >> word >> count >> word >> medianNs >> word >> p99Ns >> word >> rate;
  if (count == 0) throw std::runtime_error("no figures in " + dir + "/out/Src.console");
  std::system(("rm -rf " + dir).c_str());
  return {medianNs / 1000.0, p99Ns / 1000.0, rate};
}

}  // namespace

int main(int argc, char** argv) {
  try {
    int rounds = argc > 1 ? std::atoi(argv[1]) : 20000;
    Figures relay = BareRelay(rounds);
    const char* designs[2][2] = {{"notify+ready, socket/all", "transport socket\ncpu all\n"},
                                 {"notify+ready, shm/one CPU", "transport shm\ncpu one\n"}};
    Figures kernel[2];
    for (int d = 0; d < 2; ++d) kernel[d] = ThroughKernel(rounds, designs[d][1]);
    std::printf("%-28s %10s %10s %12s\n", "round trip", "median_us", "p99_us", "msgs_per_s");
    std::printf("%-28s %10.2f %10.2f %12.0f\n", "bare relay", relay.medianUs, relay.p99Us,
                relay.msgsPerSecond);
    for (int d = 0; d < 2; ++d) {
      std::printf("%-28s %10.2f %10.2f %12.0f\n", designs[d][0], kernel[d].medianUs,
                  kernel[d].p99Us, kernel[d].msgsPerSecond);
      std::printf("%-28s %10.2f %10.2f %12.2f\n", "  ratio to relay",
                  kernel[d].medianUs / relay.medianUs, kernel[d].p99Us / relay.p99Us,
                  relay.msgsPerSecond / kernel[d].msgsPerSecond);
    }
  } catch (const std::exception& e) {
    std::fprintf(stderr, "comm_bench: %s\n", e.what());
    return 1;
  }
  return 0;
}
