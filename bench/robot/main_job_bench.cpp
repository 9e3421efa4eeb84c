// The main job (config/boot/default.boot: the whole robot, 23 simulated seconds) as simulated
// seconds per wall second, the simulated robot in a process of its own and inside the kernel's
// process side by side in the same run, in alternating pairs so that both see the same machine:
//   before  --robot process   (every invocation of the robot a switch to its process and back)
//   after   the defaults      (the robot inside the kernel's process)
// Both on the shared-memory rings with the whole robot on one CPU. Prints each run, then the median
// of each design, the ratio, the CPU time (user + system of every process of the run), and from
// one counted run of each the round trips per frame and the objects' compute share.
//   build/bench/main_job_bench [PAIRS]
#include <sys/resource.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

namespace {

struct Design {
  const char* name;
  const char* arguments;
};
const Design kDesigns[2] = {{"before (robot in a process)", "--robot process"},
                            {"after (robot in the kernel)", ""}};

double CpuSeconds() {
  rusage r{};
  getrusage(RUSAGE_CHILDREN, &r);
  auto s = [](const timeval& t) { return static_cast<double>(t.tv_sec) + t.tv_usec / 1e6; };
  return s(r.ru_utime) + s(r.ru_stime);
}

struct Run {
  double wall = 0;
  double cpu = 0;
};

Run RunJob(const std::string& directory, const Design& d, const char* extra) {
  std::string command =
      std::string(QBX_BIN_DIR) + "/zelko " QBX_SOURCE_DIR "/config/boot/default.boot --output " +
      directory + "/out " + d.arguments + " " + extra + " > " + directory + "/stdout.txt 2>&1";
  double cpu0 = CpuSeconds();
  auto start = std::chrono::steady_clock::now();
  int status = std::system(command.c_str());
  Run r{std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count(),
        CpuSeconds() - cpu0};
  if (status != 0) {
    std::fprintf(stderr, "the run failed (%d); see %s/stdout.txt\n", status, directory.c_str());
    std::exit(1);
  }
  return r;
}

double Median(std::vector<double> v) {
  std::sort(v.begin(), v.end());
  return v[v.size() / 2];
}

// The counters' lines that begin with `prefix`, without "counters: ".
std::string CountersLine(const std::string& directory, const std::string& prefix) {
  std::ifstream in(directory + "/out/counters.txt");
  for (std::string line; std::getline(in, line);) {
    if (line.rfind("counters: " + prefix, 0) == 0) return line.substr(10);
  }
  return "(no counters)";
}

}  // namespace

int main(int argc, char** argv) {
  int pairs = argc > 1 ? std::atoi(argv[1]) : 3;
  if (pairs <= 0) {
    std::fprintf(stderr, "usage: main_job_bench [PAIRS]\n");
    return 2;
  }
  constexpr double kSimulated = 23.0;  // the main job's run length
  char pattern[] = "/tmp/qbx-main-job-bench-XXXXXX";
  std::string directory = mkdtemp(pattern);
  std::vector<double> wall[2], cpu[2];
  for (int i = 0; i < pairs; ++i) {
    for (int d = 0; d < 2; ++d) {
      Run r = RunJob(directory, kDesigns[d], "");
      wall[d].push_back(r.wall);
      cpu[d].push_back(r.cpu);
      std::printf("  %-28s wall %6.2f s  cpu %6.2f s  -> %5.1f simulated s per wall s\n",
                  kDesigns[d].name, r.wall, r.cpu, kSimulated / r.wall);
    }
  }
  std::printf("main job, %.0f simulated s, median of %d runs each:\n", kSimulated, pairs);
  for (int d = 0; d < 2; ++d) {
    std::printf("  %-28s wall %6.2f s  cpu %6.2f s  -> %5.1f simulated s per wall s\n",
                kDesigns[d].name, Median(wall[d]), Median(cpu[d]), kSimulated / Median(wall[d]));
  }
  std::printf("  after/before: wall %.2fx, cpu %.2fx (speed-up %.2fx)\n",
              Median(wall[1]) / Median(wall[0]), Median(cpu[1]) / Median(cpu[0]),
              Median(wall[0]) / Median(wall[1]));
  for (int d = 0; d < 2; ++d) {
    RunJob(directory, kDesigns[d], "--counters");
    std::printf("  %-28s %s\n", kDesigns[d].name, CountersLine(directory, "per frame").c_str());
    std::printf("  %-28s %s\n", "", CountersLine(directory, "objects' compute").c_str());
  }
  std::system(("rm -rf " + directory).c_str());
  return 0;
}
