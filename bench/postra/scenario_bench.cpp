// The main job as a benchmark: the whole booted robot (kernel, system objects, simulated robot,
// Kinex, the four motion engines, Rangix, Gravix and the client) playing config/boot/default.boot,
// 23 s of virtual time. Prints the best and median wall time of five runs, boot to shutdown, as
// simulated seconds per wall second.
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

namespace {

constexpr double kSimulatedSeconds = 23.0;  // runlength of config/boot/default.boot

double RunOnce(const std::string& directory) {
  const std::string command = std::string("cd " QBX_SOURCE_DIR " && " QBX_BIN_DIR "/zelko ") +
                              "config/boot/default.boot --output " + directory + " > " + directory +
                              ".txt 2>&1";
  const auto start = std::chrono::steady_clock::now();
  const int status = std::system(command.c_str());
  const double wall =
      std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
  if (status != 0) {
    std::fprintf(stderr, "the run failed (%d); see %s.txt\n", status, directory.c_str());
    std::exit(1);
  }
  return wall;
}

}  // namespace

int main() {
  char pattern[] = "/tmp/qbx-scenario-bench-XXXXXX";
  const std::string directory = mkdtemp(pattern);
  std::vector<double> walls;
  for (int i = 0; i < 5; ++i) walls.push_back(RunOnce(directory + "/out"));
  std::sort(walls.begin(), walls.end());
  std::printf("default scenario, %.0f s of virtual time with the whole robot booted\n",
              kSimulatedSeconds);
  std::printf("  best wall %.3f s -> %.1f simulated s per wall s\n", walls[0],
              kSimulatedSeconds / walls[0]);
  std::printf("  median wall %.3f s -> %.1f simulated s per wall s\n", walls[2],
              kSimulatedSeconds / walls[2]);
  std::system(("rm -rf " + directory).c_str());
  return 0;
}
