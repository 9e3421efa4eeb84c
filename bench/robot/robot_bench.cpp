// One simulated second of the simulated robot with one streaming test object: the kernel, the
// service manager, the simulated robot, the designed robot and joint_client streaming 125 command
// vectors (one per 8 ms tick) while it observes the 31 sensor frames. Prints the simulated time
// per wall time of the whole run (boot and shutdown included), and beside it the same second of
// the simulated robot's own model without any messaging, as a baseline.
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "host/robot/simulated_robot.h"
#include "services/vectors/vector_layout.h"

namespace {

double Seconds(std::chrono::steady_clock::duration d) {
  return std::chrono::duration<double>(d).count();
}

double RunSystem(const std::string& directory) {
  std::ofstream(directory + "/bench.boot") << "model QBX-110\n"
                                              "runlength 1000\n"
                                              "connections " QBX_SOURCE_DIR
                                              "/config/robot/joint_client.connect\n"
                                              "program OServiceManager OServiceManager\n"
                                              "program OVirtualRobot OVirtualRobot\n"
                                              "program ODesignedRobot ODesignedRobot\n"
                                              "program JointClient joint_client 125\n";
  std::string command = std::string(QBX_BIN_DIR) + "/zelko " + directory + "/bench.boot --output " +
                        directory + "/out > " + directory + "/stdout.txt 2>&1";
  auto start = std::chrono::steady_clock::now();
  int status = std::system(command.c_str());
  double wall = Seconds(std::chrono::steady_clock::now() - start);
  if (status != 0) {
    std::fprintf(stderr, "the run failed (%d); see %s/stdout.txt\n", status, directory.c_str());
    std::exit(1);
  }
  return wall;
}

// The model alone: 125 ticks with two joints commanded every tick and a sensor frame every fourth.
double RunModel() {
  const host::robot::Model& model = *host::robot::ModelByDesign("QBX-110");
  std::vector<uint8_t> command(4096), sensor(16384);
  auto* h = vec::Header(command.data());
  *h = {};
  h->type = vec::kTypeCommand;
  h->infoOffset = vec::kHeaderSize;
  h->infoSize = vec::kItemInfoSize;
  h->numItems = h->numItemsInUse = 2;
  for (int i = 0; i < 2; ++i) {
    VectorItemInfo* info = vec::ItemInfo(command.data(), i);
    *info = {vec::kCommandDataTypeJoint,
             i == 0 ? 0x1000 : 0x1010,
             0,
             1,
             8,
             vec::CommandDataOffset(2, static_cast<uint32_t>(i)),
             128,
             0};
  }
  for (int i = 0; i < 31; ++i) {
    *vec::ItemInfo(sensor.data(), i) = {
        0, -1, -1, 0, 16, vec::SensorDataOffset(31, static_cast<uint32_t>(i)), 256, 0};
  }
  auto start = std::chrono::steady_clock::now();
  host::robot::SimulatedRobot sim(model, nullptr);
  for (int tick = 0; tick < 125; ++tick) {
    sim.QueueCommandVector(static_cast<uint64_t>(tick), command.data(), command.size());
    sim.Tick();
    if (sim.FrameComplete()) sim.WriteSensorFrame(sensor.data());
  }
  return Seconds(std::chrono::steady_clock::now() - start);
}

}  // namespace

int main() {
  char pattern[] = "/tmp/qbx-robot-bench-XXXXXX";
  std::string directory = mkdtemp(pattern);
  std::vector<double> walls;
  for (int i = 0; i < 5; ++i) walls.push_back(RunSystem(directory));
  double best = walls[0];
  for (double w : walls) best = w < best ? w : best;
  double model = RunModel();
  for (int i = 0; i < 4; ++i) {
    double again = RunModel();
    model = again < model ? again : model;
  }
  std::printf("simulated robot, 1 s of playback and sensor frames with one streaming object\n");
  std::printf(
      "  whole system (boot to shutdown): best wall %.3f s of 5 -> %.1f simulated s per wall s\n",
      best, 1.0 / best);
  std::printf("  robot model alone (baseline):    wall %.6f s -> %.0f simulated s per wall s\n",
              model, 1.0 / model);
  std::system(("rm -rf " + directory).c_str());
  return 0;
}
