// zelko_fault_kernel: the kernel with the program in_kernel_faults linked in, which it runs inside
// its own process where zelko runs the simulated robot (its program line names in_kernel_faults
// in this folder, and the robot's form is in-kernel). Takes zelko's command line; for the tests
// of a program that breaks the rules of its stack inside the kernel.
#include <limits.h>
#include <unistd.h>

#include <cstdio>
#include <string>
#include <utility>
#include <vector>

#include "host/kernel/boot_description.h"
#include "host/kernel/command_line.h"
#include "host/kernel/cpu_placement.h"
#include "host/kernel/kernel.h"
#include "host/loader/in_kernel.h"

namespace {

std::string OwnDirectory() {
  char self[PATH_MAX];
  const ssize_t n = readlink("/proc/self/exe", self, sizeof self - 1);
  if (n <= 0) return ".";
  self[n] = 0;
  const std::string path = self;
  return path.substr(0, path.rfind('/'));
}

}  // namespace

int main(int argc, char** argv) {
  using namespace host::kernel;
  const std::vector<int> cpus = AllowedCpus();
  CommandLine line;
  BootDescription boot;
  std::string error;
  const std::string directory = OwnDirectory();
  if (!ParseCommandLine(argc, argv, cpus, &line, &error) ||
      !ReadBootDescription(line.bootFile, directory, &boot, &error) ||
      !ApplyCommandLine(line, &boot, &error) || !CheckCpu(boot.cpu, cpus, &error)) {
    std::fprintf(stderr, "zelko_fault_kernel: %s\n", error.c_str());
    return 2;
  }
  Kernel kernel(std::move(boot));
  kernel.RunInProcess(directory + "/in_kernel_faults", &host::loader::RunInKernel);
  const int status = kernel.Run();
  std::fflush(nullptr);
  return status;
}
