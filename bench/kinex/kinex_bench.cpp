// Move requests per second through Kinex to stand-in engines that complete at once.
//
// Boots Kinex, the service manager, four stand-in engines and the client on the host kernel twice:
// once with N whole-body Moves (one every virtual millisecond, alternating between "oStanding" and
// "oSitting", each one StartMotion, one result, one ReportPosture and one FinishCommand), once with
// none. The difference of the two wall times is what the Moves cost.
//
// Usage: kinex_bench [N]  (default 2000). Run from the build tree (QBX_BIN and QBX_SOURCE are set
// from the executable's place when missing).
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>

#include <unistd.h>

#include "tests/support/system_boot.h"

namespace {

const char kWholeScript[] =
    "mask 0x111\nframes 0\nbatch\n"
    "motion NToSit oNeutral oSitting\nmotion SitToStand oSitting oStanding\n"
    "motion StandToSit oStanding oSitting\n";

std::string Boot(const std::string& dir, const std::string& scenario) {
  const std::string source = qbxtest::SourceDirectory();
  std::ofstream(dir + "/whole.engine") << kWholeScript;
  std::ofstream(dir + "/client.scn") << scenario;
  std::string text = "connections " + source + "/config/connect/kinex.conf\n" + "root " + source +
                     "/flashcard\n"
                     "program OServiceManager OServiceManager\n"
                     "program FileSystemManager FileSystemManager\n"
                     "program Kinex kinex\n"
                     "program WholeEngine standin_engine WholeEngine " +
                     dir + "/whole.engine\n";
  for (const char* part : {"Head", "Legs", "Tail"}) {
    std::string lower(part);
    lower[0] = static_cast<char>(lower[0] - 'A' + 'a');
    text += std::string("program ") + part + "Engine standin_engine " + part + "Engine " + source +
            "/config/standin/" + lower + ".engine\n";
  }
  text += "program Client kinex_client " + dir + "/client.scn\n";
  return text;
}

double WallMs(const std::string& dir, const std::string& scenario, size_t* finished) {
  const std::string text = Boot(dir, scenario);
  const auto start = std::chrono::steady_clock::now();
  qbxtest::BootRun run = qbxtest::BootSystem(text);
  const auto end = std::chrono::steady_clock::now();
  *finished = 0;
  for (const std::string& line : run.Console("Client")) {
    if (line.rfind("FinishCommand 0x01030001", 0) == 0) ++*finished;
  }
  return std::chrono::duration<double, std::milli>(end - start).count();
}

}  // namespace

int main(int argc, char** argv) {
  const int moves = argc > 1 ? std::atoi(argv[1]) : 2000;
  const std::filesystem::path exe = std::filesystem::canonical("/proc/self/exe").parent_path();
  setenv("QBX_BIN", (exe.parent_path() / "bin").c_str(), 0);
  setenv("QBX_SOURCE", exe.parent_path().parent_path().c_str(), 0);
  const std::string dir =
      (std::filesystem::temp_directory_path() / ("kinex_bench_" + std::to_string(getpid())))
          .string();
  std::filesystem::create_directories(dir);

  std::string scenario;
  for (int i = 0; i < moves; ++i) {
    scenario += "at " + std::to_string(100 + i) +
                "ms move type=after mask=0x111 name=" + (i % 2 == 0 ? "oStanding" : "oSitting") +
                " id=" + std::to_string(i) + "\n";
  }
  size_t finished = 0;
  size_t none = 0;
  const double base = WallMs(dir, "", &none);
  const double loaded = WallMs(dir, scenario, &finished);
  const double perMove = (loaded - base) / static_cast<double>(finished ? finished : 1);
  std::printf("moves sent %d, finished complete %zu\n", moves, finished);
  std::printf("wall ms: with moves %.1f, without %.1f\n", loaded, base);
  std::printf("per move %.3f ms, %.0f moves per second\n", perMove, 1000.0 / perMove);
  std::filesystem::remove_all(dir);
  return finished == static_cast<size_t>(moves) ? 0 : 1;
}
