// zelko: the host kernel. Boots a boot description, runs it, and shuts it down.
//   zelko [OPTION]... BOOTFILE (zelko --help lists the options; host/kernel/command_line.h)
// Exit status: 0 when every program started, initialised and ran to the end; 1 when an object
// failed its Init or its Stop, died, was stopped or reported that it could not do its job, or an
// output lost bytes (a summary line names each and why); 2 when the command line or the boot
// description is refused or the output cannot be written; 128 + S when signal S (SIGINT, SIGTERM,
// SIGHUP) ended the run ("interrupted by signal S at T ms" ends the log). One of those signals that
// zelko was started with ignored (nohup) stays ignored; SIGPIPE is ignored (host/kernel/signals.h).
#include <unistd.h>

#include <climits>
#include <cstdio>
#include <cstdlib>
#include <string>

#include "host/common/posix_call.h"
#include "host/kernel/boot_description.h"
#include "host/kernel/command_line.h"
#include "host/kernel/kernel.h"
#include "host/loader/in_kernel.h"

namespace {

std::string DirectoryOf(const std::string& path) {
  auto slash = path.rfind('/');
  if (slash == std::string::npos) return ".";
  return slash == 0 ? "/" : path.substr(0, slash);
}

std::string OwnDirectory(const char* argv0) {
  char self[PATH_MAX];
  ssize_t n = QBX_POSIX_TRY(readlink("/proc/self/exe", self, sizeof self - 1));
  if (n > 0) {
    self[n] = 0;
    return DirectoryOf(self);
  }
  return DirectoryOf(argv0);
}

int Refuse(const std::string& what) {
  std::fprintf(stderr, "zelko: %s\n", what.c_str());
  return 2;
}

}  // namespace

int main(int argc, char** argv) {
  const std::vector<int> cpus = host::kernel::AllowedCpus();
  host::kernel::CommandLine line;
  std::string error;
  if (!host::kernel::ParseCommandLine(argc, argv, cpus, &line, &error)) {
    Refuse(error);
    std::fprintf(stderr, "usage: zelko [OPTION]... BOOTFILE (zelko --help lists the options)\n");
    return 2;
  }
  if (line.help) {
    std::fputs(host::kernel::Usage().c_str(), stdout);
    return 0;
  }
  const std::string bootName = line.bootFile.substr(0, host::kernel::kQuoteLimit);
  host::kernel::BootDescription boot;
  if (!host::kernel::ReadBootDescription(line.bootFile, OwnDirectory(argv[0]), &boot, &error) ||
      !host::kernel::ApplyCommandLine(line, &boot, &error) ||
      !host::kernel::CheckCpu(boot.cpu, cpus, &error)) {
    return Refuse(bootName + ": " + error);
  }
  host::kernel::Kernel kernel(std::move(boot));
  // The simulated robot's program is linked in: its program line runs it inside this process.
  kernel.RunInProcess(OwnDirectory(argv[0]) + "/OVirtualRobot", &host::loader::RunInKernel);
  int status = kernel.Run();
  std::fflush(nullptr);
  return status;
}
