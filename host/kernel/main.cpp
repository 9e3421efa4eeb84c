// zelko: the host kernel. Boots a boot description, runs it, and shuts it down.
//   zelko BOOTFILE [--output DIR] [--time fast|realtime] [--runlength MS] [--cpu one|all|N]
//         [--transport shm|socket] [--counters]
// Exit status: 0 when every program started, initialised and ran to the end; 1 when an object
// failed its Init, died or was stopped (a summary line names them); 2 when the command line or the
// boot description is refused or the output cannot be written; 128 + S when signal S (SIGINT,
// SIGTERM, SIGHUP) ended the run ("interrupted by signal S at T ms" ends the log).
#include <unistd.h>

#include <climits>
#include <cstdio>
#include <cstdlib>
#include <string>

#include "host/kernel/boot_description.h"
#include "host/kernel/kernel.h"

namespace {

std::string DirectoryOf(const std::string& path) {
  auto slash = path.rfind('/');
  if (slash == std::string::npos) return ".";
  return slash == 0 ? "/" : path.substr(0, slash);
}

std::string OwnDirectory(const char* argv0) {
  char self[PATH_MAX];
  ssize_t n = readlink("/proc/self/exe", self, sizeof self - 1);
  if (n > 0) {
    self[n] = 0;
    return DirectoryOf(self);
  }
  return DirectoryOf(argv0);
}

int Usage() {
  std::fprintf(stderr,
               "usage: zelko BOOTFILE [--output DIR] [--time fast|realtime] [--runlength MS]"
               " [--cpu one|all|N] [--transport shm|socket] [--counters]\n");
  return 2;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc < 2) return Usage();
  std::string bootPath = argv[1];
  host::kernel::BootDescription boot;
  std::string error;
  if (!host::kernel::ReadBootDescription(bootPath, OwnDirectory(argv[0]), &boot, &error)) {
    std::fprintf(stderr, "zelko: %s: %s\n", bootPath.substr(0, host::kernel::kQuoteLimit).c_str(),
                 error.c_str());
    return 2;
  }
  for (int i = 2; i < argc; ++i) {
    std::string flag = argv[i];
    if (flag == "--counters") {
      boot.counters = true;
      continue;
    }
    if (i + 1 >= argc) return Usage();
    std::string value = argv[++i];
    if (flag == "--output") {
      boot.output = value;
    } else if (flag == "--time" && (value == "fast" || value == "realtime")) {
      boot.realtime = value == "realtime";
    } else if (flag == "--runlength" && !value.empty() &&
               value.find_first_not_of("0123456789") == std::string::npos && value.size() <= 12) {
      boot.runLengthMs = std::stoull(value);
    } else if (flag == "--transport" && host::kernel::ParseTransport(value, &boot.transport)) {
    } else if (flag == "--cpu" && host::kernel::ParseCpuChoice(value, &boot.cpu)) {
    } else {
      return Usage();
    }
  }
  host::kernel::Kernel kernel(std::move(boot));
  int status = kernel.Run();
  std::fflush(nullptr);
  return status;
}
