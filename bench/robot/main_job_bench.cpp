// The main job (config/boot/default.boot: the whole robot, 23 simulated seconds), two variants side
// by side in the same run, in alternating pairs so that both see the same machine:
//   before  this build with the simulated robot in a process of its own (--robot process), or,
//           with --against BIN_DIR, the kernel and programs of another build on the defaults
//   after   this build on the defaults (the robot inside the kernel's process, shared-memory
//           rings, the whole robot on one CPU)
// Every run counts (--counters), so each prints where its wall time went: the boot (from the
// kernel's start until the Start phase has ended), the steady run (simulated seconds per wall
// second after the boot) and the shutdown. A build whose counters do not split the phases shows
// "-" there. The last counted run of each prints its round trips per frame and the objects'
// compute share.
// Both runs of a pair are given the same CPU (--cpu C, the allowed CPUs in turn from pair to
// pair): on a virtual machine one CPU can be a third slower than another for minutes, by work
// the guest does not see, and a pair split across two such CPUs would measure them rather than
// the builds. --any-cpu lets each kernel choose (for a build without --cpu).
// Beside each pair, the floor of a frame's messaging is measured on the pair's CPU: a bare round
// trip between two processes on one CPU through a shared word with futex waits and wakes (two
// system calls a side), the least an exchange with an object process costs on this machine. Each
// run's steady frame (wall us per 8 ms frame after the boot, from its counters) is set against its
// round trips to processes per frame times that bare round trip.
// Then, for every build alike:
//   - boot and shutdown alone: the job with a run length of 1 ms, the whole process timed;
//   - with --robots N: N main jobs started at once, the total simulated seconds per wall second.
// Each figure is the median of its runs, and each ratio after/before the median of the pairs'
// ratios. The machine's load is printed at the start and the end: other work on the machine moves
// the absolute figures, much less the ratios of one run.
// With --against-boot FILE, the other build is given FILE (its own tree's
// config/boot/default.boot, whose scenario its client can read) instead of this tree's.
//   build/bench/main_job_bench [PAIRS] [--against BIN_DIR [--against-boot FILE]] [--robots N]
//                              [--any-cpu]
#include <fcntl.h>
#include <linux/futex.h>
#include <sched.h>
#include <spawn.h>
#include <sys/mman.h>
#include <sys/prctl.h>
#include <sys/resource.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <csignal>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <new>
#include <string>
#include <vector>

#include "host/kernel/cpu_placement.h"

extern char** environ;

namespace {

constexpr double kSimulated = 23.0;  // the main job's run length

struct Variant {
  std::string name;
  std::string zelko;
  std::string boot;  // the boot description the kernel is given
  std::vector<std::string> arguments;
};

// What one run's counters say of its phases; negative when the build does not split them.
struct Phases {
  double boot = -1;
  double run = -1;
  double steady = -1;  // simulated s per wall s of the run
  double shutdown = -1;
  double frames = -1;      // 8 ms frames of the run
  double roundTrips = -1;  // round trips to processes per frame
  std::string perFrame;    // the per-frame counters line, without its prefix
  std::string compute;     // the objects' compute share line, without its prefix
};

struct Run {
  double wall = 0;
  double cpu = 0;
  Phases phases;
};

double CpuSeconds() {
  rusage r{};
  getrusage(RUSAGE_CHILDREN, &r);
  auto s = [](const timeval& t) { return static_cast<double>(t.tv_sec) + t.tv_usec / 1e6; };
  return s(r.ru_utime) + s(r.ru_stime);
}

std::string Load() {
  std::ifstream in("/proc/loadavg");
  std::string one, five, fifteen;
  in >> one >> five >> fifteen;
  return one + " " + five + " " + fifteen;
}

[[noreturn]] void Fail(const std::string& what, const std::string& why) {
  std::fprintf(stderr, "main_job_bench: %s: %s\n", what.c_str(), why.c_str());
  std::exit(1);
}

// Starts one kernel with its standard output and error in OUTPUT/stdout.txt.
pid_t Start(const Variant& v, const std::string& output, const std::vector<std::string>& extra) {
  std::vector<std::string> words = {v.zelko, v.boot, "--output", output};
  words.insert(words.end(), v.arguments.begin(), v.arguments.end());
  words.insert(words.end(), extra.begin(), extra.end());
  std::vector<char*> argv;
  for (auto& w : words) argv.push_back(w.data());
  argv.push_back(nullptr);
  std::string log = output + ".txt";
  posix_spawn_file_actions_t files;
  posix_spawn_file_actions_init(&files);
  posix_spawn_file_actions_addopen(&files, 1, log.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
  posix_spawn_file_actions_adddup2(&files, 1, 2);
  pid_t pid = -1;
  int error = posix_spawn(&pid, argv[0], &files, nullptr, argv.data(), environ);
  posix_spawn_file_actions_destroy(&files);
  if (error != 0) {
    std::fprintf(stderr, "cannot start %s: %s\n", argv[0], std::strerror(error));
    std::exit(1);
  }
  return pid;
}

void Await(pid_t pid, const std::string& output) {
  int status = 0;
  if (waitpid(pid, &status, 0) != pid || !WIFEXITED(status) || WEXITSTATUS(status) != 0) {
    std::fprintf(stderr, "the run failed (status %d); see %s.txt\n", status, output.c_str());
    std::exit(1);
  }
}

// The number before " round trips to processes" in the per-frame counters line, or -1.
double RoundTripsPerFrame(const std::string& line) {
  const size_t end = line.find(" round trips to processes");
  if (end == std::string::npos) return -1;
  const size_t start = line.rfind(' ', end - 1);
  double value = -1;
  return std::sscanf(line.c_str() + start + 1, "%lf", &value) == 1 ? value : -1;
}

// Wall microseconds per steady 8 ms frame, or -1 when the counters do not tell.
double FrameUs(const Phases& p) { return p.run > 0 && p.frames > 0 ? p.run * 1e6 / p.frames : -1; }

Phases ReadPhases(const std::string& output) {
  Phases p;
  std::ifstream in(output + "/counters.txt");
  for (std::string line; std::getline(in, line);) {
    if (line.rfind("counters: per frame", 0) == 0) {
      p.perFrame = line.substr(10);
      p.roundTrips = RoundTripsPerFrame(line);
    }
    std::sscanf(
        line.c_str(),
        "counters: run of %*f virtual s in %*f wall s (%*f simulated s per wall s), %lf frames",
        &p.frames);
    if (line.rfind("counters: objects' compute", 0) == 0) p.compute = line.substr(10);
    std::sscanf(line.c_str(),
                "counters: boot %lf wall s, run %lf wall s (%lf simulated s per wall s), "
                "shutdown %lf wall s",
                &p.boot, &p.run, &p.steady, &p.shutdown);
  }
  return p;
}

double Median(std::vector<double> v) {
  std::sort(v.begin(), v.end());
  return v.empty() ? 0 : v[v.size() / 2];
}

constexpr int kBareRounds = 5000;  // bare round trips per measurement

long Futex(std::atomic<uint32_t>* word, int operation, uint32_t value, const timespec* timeout) {
  return syscall(SYS_futex, reinterpret_cast<uint32_t*>(word), operation, value, timeout, nullptr,
                 0);
}

// Waits until the shared word holds `value`; false after a second without it (the peer is gone).
bool AwaitWord(std::atomic<uint32_t>* word, uint32_t value) {
  const timespec step{0, 100'000'000};
  for (int steps = 0; steps < 10; ++steps) {
    const uint32_t seen = word->load(std::memory_order_acquire);
    if (seen == value) return true;
    Futex(word, FUTEX_WAIT, seen, &step);
  }
  return word->load(std::memory_order_acquire) == value;
}

// Hands the turn over: the word takes `value` and its sleeper is woken.
void PassWord(std::atomic<uint32_t>* word, uint32_t value) {
  word->store(value, std::memory_order_release);
  Futex(word, FUTEX_WAKE, 1, nullptr);
}

// The peer of the bare round trip: answers each odd value with the next even one.
[[noreturn]] void BarePeer(std::atomic<uint32_t>* word) {
  prctl(PR_SET_PDEATHSIG, SIGKILL);
  for (uint32_t i = 0; i < kBareRounds; ++i) {
    if (!AwaitWord(word, 2 * i + 1)) std::_Exit(1);
    PassWord(word, 2 * i + 2);
  }
  std::_Exit(0);
}

// Median microseconds of a bare round trip between this process and a child of it, both on `cpu`
// (or, with -1, the CPU this process runs on), as a robot's processes are, through one shared
// word: each side writes, wakes the other and sleeps until its answer.
double BareRoundTripUs(int cpu) {
  void* page = mmap(nullptr, sizeof(std::atomic<uint32_t>), PROT_READ | PROT_WRITE,
                    MAP_SHARED | MAP_ANONYMOUS, -1, 0);
  if (page == MAP_FAILED) Fail("cannot map the bare round trip's word", std::strerror(errno));
  auto* word = new (page) std::atomic<uint32_t>(0);
  if (cpu < 0) cpu = sched_getcpu();
  if (cpu < 0) Fail("cannot tell which CPU it runs on", std::strerror(errno));
  cpu_set_t every, one;
  CPU_ZERO(&one);
  CPU_SET(cpu, &one);
  if (sched_getaffinity(0, sizeof every, &every) != 0 ||
      sched_setaffinity(0, sizeof one, &one) != 0)
    Fail("cannot keep the bare round trip on one CPU", std::strerror(errno));
  const pid_t peer = fork();
  if (peer < 0) Fail("cannot start the bare round trip's peer", std::strerror(errno));
  if (peer == 0) BarePeer(word);
  std::vector<double> us;
  bool answered = true;
  for (uint32_t i = 0; answered && i < kBareRounds; ++i) {
    const auto start = std::chrono::steady_clock::now();
    PassWord(word, 2 * i + 1);
    answered = AwaitWord(word, 2 * i + 2);
    us.push_back(std::chrono::duration<double, std::micro>(std::chrono::steady_clock::now() - start)
                     .count());
  }
  int status = 0;
  if (!answered) kill(peer, SIGKILL);
  const bool ended =
      waitpid(peer, &status, 0) == peer && WIFEXITED(status) && WEXITSTATUS(status) == 0;
  // The kernels started next inherit this process's CPUs: they must have them all again.
  if (sched_setaffinity(0, sizeof every, &every) != 0)
    Fail("cannot give the benchmark its CPUs back", std::strerror(errno));
  munmap(page, sizeof(std::atomic<uint32_t>));
  if (!answered || !ended) Fail("the bare round trip's peer process", "did not answer in time");
  return Median(us);
}

// `robots` main jobs of the variant at once; the wall time until the last has ended.
Run RunJobs(const std::string& directory, const Variant& v, int robots,
            const std::vector<std::string>& extra) {
  std::vector<pid_t> pids;
  std::vector<std::string> outputs;
  const double cpu0 = CpuSeconds();
  const auto start = std::chrono::steady_clock::now();
  for (int i = 0; i < robots; ++i) {
    outputs.push_back(directory + "/out-" + std::to_string(i));
    pids.push_back(Start(v, outputs.back(), extra));
  }
  for (int i = 0; i < robots; ++i) Await(pids[i], outputs[i]);
  Run r;
  r.wall = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
  r.cpu = CpuSeconds() - cpu0;
  r.phases = ReadPhases(outputs[0]);
  return r;
}

std::string Figure(double value, const char* format) {
  if (value < 0) return "-";
  char text[32];
  std::snprintf(text, sizeof text, format, value);
  return text;
}

void PrintMain(const char* name, double wall, double cpu, const Phases& p) {
  std::printf(
      "  %-28s wall %6.3f s  cpu %6.2f s  boot %7s s  steady %6s sim s/wall s  "
      "shutdown %7s s\n",
      name, wall, cpu, Figure(p.boot, "%.3f").c_str(), Figure(p.steady, "%.1f").c_str(),
      Figure(p.shutdown, "%.3f").c_str());
}

// Median of the pairs' ratios after/before.
double PairedRatio(const std::vector<double>& before, const std::vector<double>& after) {
  std::vector<double> ratios;
  for (size_t i = 0; i < before.size() && i < after.size(); ++i) {
    if (before[i] > 0 && after[i] > 0) ratios.push_back(after[i] / before[i]);
  }
  return Median(ratios);
}

// This build's counters must give every figure the benchmark prints: a counters line it no longer
// reads would otherwise show as "-".
void RequireSplit(const Phases& p, const std::string& file) {
  if (p.boot < 0 || p.run < 0 || p.shutdown < 0) {
    Fail(file, "no \"counters: boot ... run ... shutdown ...\" line that the benchmark reads");
  }
  if (p.frames <= 0) Fail(file, "no \"counters: run of ... N frames\" line with frames");
  if (p.roundTrips < 0) Fail(file, "no \"N round trips to processes\" in the per-frame line");
}

// Prints a run's steady frame beside its floor: round trips per frame times the bare round trip.
// Returns frame/floor, or -1 when the counters do not tell.
double PrintFloor(const Phases& p, double bareUs) {
  const double frame = FrameUs(p);
  if (frame < 0 || p.roundTrips <= 0) return -1;
  const double floor = p.roundTrips * bareUs;
  std::printf(
      "  %-28s frame %7.2f us  floor %.2f round trips x %.2f us = %7.2f us  frame/floor %.2fx\n",
      "", frame, p.roundTrips, bareUs, floor, frame / floor);
  return frame / floor;
}

// The CPU pair i runs on: the allowed CPUs in turn; -1 when each kernel chooses its own.
int PairCpu(const std::vector<int>& cpus, int i) {
  return cpus.empty() ? -1 : cpus[static_cast<size_t>(i) % cpus.size()];
}

// The arguments that put a run on the pair's CPU, after `extra`.
std::vector<std::string> OnCpu(std::vector<std::string> extra, int cpu) {
  if (cpu >= 0) extra.insert(extra.end(), {"--cpu", std::to_string(cpu)});
  return extra;
}

// The main job, every run counted, with the bare round trip measured before each pair.
void MainJob(const std::string& directory, const Variant (&variants)[2], int pairs,
             const std::vector<int>& cpus) {
  std::vector<double> wall[2], cpu[2], boot[2], steady[2], shutdown[2], frame[2], overFloor[2];
  std::vector<double> bare;
  Phases last[2];
  for (int i = 0; i < pairs; ++i) {
    const int on = PairCpu(cpus, i);
    bare.push_back(BareRoundTripUs(on));
    if (on >= 0) std::printf("pair %d on CPU %d\n", i + 1, on);
    for (int d = 0; d < 2; ++d) {
      Run r = RunJobs(directory, variants[d], 1, OnCpu({"--counters"}, on));
      if (d == 1) RequireSplit(r.phases, directory + "/out-0/counters.txt");
      wall[d].push_back(r.wall);
      cpu[d].push_back(r.cpu);
      boot[d].push_back(r.phases.boot);
      steady[d].push_back(r.phases.steady);
      shutdown[d].push_back(r.phases.shutdown);
      frame[d].push_back(FrameUs(r.phases));
      last[d] = r.phases;
      PrintMain(variants[d].name.c_str(), r.wall, r.cpu, r.phases);
      overFloor[d].push_back(PrintFloor(r.phases, bare.back()));
    }
  }
  std::printf("main job, %.0f simulated s, median of %d runs each:\n", kSimulated, pairs);
  for (int d = 0; d < 2; ++d) {
    Phases m{Median(boot[d]), -1, Median(steady[d]), Median(shutdown[d]), -1, -1, "", ""};
    PrintMain(variants[d].name.c_str(), Median(wall[d]), Median(cpu[d]), m);
  }
  std::printf("  after/before, median of the pairs: wall %.2fx (%.2fx faster), cpu %.2fx",
              PairedRatio(wall[0], wall[1]), 1 / PairedRatio(wall[0], wall[1]),
              PairedRatio(cpu[0], cpu[1]));
  if (Median(boot[0]) > 0 && Median(boot[1]) > 0) {
    std::printf(", boot %.2fx, steady %.2fx", PairedRatio(boot[0], boot[1]),
                PairedRatio(steady[0], steady[1]));
  }
  std::printf("\n");
  for (int d = 0; d < 2; ++d) {
    std::printf("  %-28s %s\n", variants[d].name.c_str(), last[d].perFrame.c_str());
    std::printf("  %-28s %s\n", "", last[d].compute.c_str());
  }
  std::printf(
      "steady frames against their round trips' floor, median of %d runs each "
      "(bare shm+futex round trip on one CPU: median %.2f us of the %d measurements):\n",
      pairs, Median(bare), pairs);
  for (int d = 0; d < 2; ++d) {
    std::printf("  %-28s frame %7s us  frame/floor %6sx\n", variants[d].name.c_str(),
                Figure(Median(frame[d]), "%.2f").c_str(),
                Figure(Median(overFloor[d]), "%.2f").c_str());
  }
}

// Boot and shutdown alone: the job with a run length of 1 ms, the whole process timed.
void BootAlone(const std::string& directory, const Variant (&variants)[2], int pairs,
               const std::vector<int>& cpus) {
  std::vector<double> wall[2];
  for (int i = 0; i < pairs; ++i) {
    for (int d = 0; d < 2; ++d) {
      const auto extra = OnCpu({"--runlength", "1"}, PairCpu(cpus, i));
      wall[d].push_back(RunJobs(directory, variants[d], 1, extra).wall);
    }
  }
  std::printf("boot and shutdown alone (run length 1 ms), median of %d runs each:\n", pairs);
  for (int d = 0; d < 2; ++d) {
    std::printf("  %-28s wall %6.3f s\n", variants[d].name.c_str(), Median(wall[d]));
  }
  std::printf("  after/before, median of the pairs: %.2fx\n", PairedRatio(wall[0], wall[1]));
}

// Several robots started at once, as a test suite or a user running many does.
void RobotsAtOnce(const std::string& directory, const Variant (&variants)[2], int pairs,
                  int robots) {
  std::vector<double> rate[2];
  for (int i = 0; i < pairs; ++i) {
    for (int d = 0; d < 2; ++d) {
      Run r = RunJobs(directory, variants[d], robots, {});
      rate[d].push_back(robots * kSimulated / r.wall);
      std::printf("  %-28s %d robots at once: wall %6.3f s  -> %6.1f simulated s per wall s\n",
                  variants[d].name.c_str(), robots, r.wall, rate[d].back());
    }
  }
  std::printf("%d robots at once, total simulated s per wall s, median of %d runs each:\n", robots,
              pairs);
  for (int d = 0; d < 2; ++d) {
    std::printf("  %-28s %6.1f\n", variants[d].name.c_str(), Median(rate[d]));
  }
  std::printf("  after/before, median of the pairs: %.2fx\n", PairedRatio(rate[0], rate[1]));
}

int Usage() {
  std::fprintf(
      stderr,
      "usage: main_job_bench [PAIRS] [--against BIN_DIR [--against-boot FILE]] [--robots N]"
      " [--any-cpu]\n");
  return 2;
}

}  // namespace

int main(int argc, char** argv) {
  int pairs = 3;
  int robots = 0;
  bool anyCpu = false;
  std::string against;
  const std::string ownBoot = QBX_SOURCE_DIR "/config/boot/default.boot";
  std::string againstBoot = ownBoot;
  for (int i = 1; i < argc; ++i) {
    std::string word = argv[i];
    if (word == "--against" && i + 1 < argc) {
      against = argv[++i];
    } else if (word == "--against-boot" && i + 1 < argc) {
      againstBoot = argv[++i];
    } else if (word == "--any-cpu") {
      anyCpu = true;
    } else if (word == "--robots" && i + 1 < argc) {
      robots = std::atoi(argv[++i]);
      if (robots <= 0) return Usage();
    } else {
      pairs = std::atoi(argv[i]);
      if (pairs <= 0) return Usage();
    }
  }
  const std::string zelko = std::string(QBX_BIN_DIR) + "/zelko";
  const Variant variants[2] = {
      against.empty()
          ? Variant{"before (robot in a process)", zelko, ownBoot, {"--robot", "process"}}
          : Variant{"before (" + against + ")", against + "/zelko", againstBoot, {}},
      Variant{"after (this build, defaults)", zelko, ownBoot, {}}};
  char pattern[] = "/tmp/qbx-main-job-bench-XXXXXX";
  if (mkdtemp(pattern) == nullptr) {
    std::perror("main_job_bench: cannot make its directory");
    return 1;
  }
  const std::string directory = pattern;
  std::printf("this build: %s (%s)\nload at the start: %s\n", QBX_BIN_DIR, QBX_BUILD_TYPE,
              Load().c_str());
  for (const Variant& v : variants) {
    std::printf("%s: %s on %s\n", v.name.c_str(), v.zelko.c_str(), v.boot.c_str());
  }
  // Without a CPU list (it cannot be read), each kernel chooses, as with --any-cpu.
  const std::vector<int> cpus = anyCpu ? std::vector<int>() : host::kernel::AllowedCpus();
  MainJob(directory, variants, pairs, cpus);
  std::printf("load: %s\n", Load().c_str());
  BootAlone(directory, variants, pairs, cpus);
  if (robots > 0) RobotsAtOnce(directory, variants, pairs, robots);
  std::printf("load at the end: %s\n", Load().c_str());
  std::filesystem::remove_all(directory);
  return 0;
}
