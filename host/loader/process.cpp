// An object program in a process of its own: the loader connects to the kernel as the first static
// constructor of the program (priority 101), so every library static and the object instance may
// already use the kernel, and main() runs the program.
#include <sys/prctl.h>

#include <cstdio>
#include <cstdlib>

#include "host/common/posix_call.h"
#include "host/loader/counters.h"
#include "host/loader/loader.h"

namespace host::loader {
namespace {

[[noreturn]] void NoKernel(const char* what) {
  std::fprintf(stderr, "zelko loader: %s; object programs are started by build/bin/zelko\n", what);
  std::_Exit(2);
}

// The process ends without exit functions: its globals are never destroyed.
[[noreturn]] void LeaveProcess() {
  std::fflush(nullptr);
  std::_Exit(0);
}

__attribute__((constructor(101))) void ConnectToKernel() {
  // Not dumpable: another process of the same user (a sibling object, or what one started) can
  // neither read nor write this one's memory through /proc, nor trace it, nor take its
  // descriptors. Exec made the process dumpable again, so it is done here, first.
  QBX_POSIX_CALL(prctl(PR_SET_DUMPABLE, 0, 0, 0, 0));
  const char* fd = std::getenv("QBX_KERNEL_FD");
  const char* oid = std::getenv("QBX_OID");
  const char* name = std::getenv("QBX_NAME");
  if (!fd || !oid || !name) NoKernel("no kernel connection in the environment");
  State& s = L();
  s.startupStartNs = CounterClockNs();
  s.channel = host::AdoptChannel(std::atoi(fd)).release();  // kept to the end of the process
  if (!s.channel) NoKernel("QBX_KERNEL_FD is not a kernel connection");
  s.self = std::atoi(oid);
  s.name = name;
  s.leave = &LeaveProcess;
  s.receiveBuffer.assign(host::kMaxPacket / 8 + 1, 0);
  BindLifetime();
  InstallKernelCalls();
}

}  // namespace
}  // namespace host::loader

int main(int argc, char** argv) {
  host::loader::State& s = host::loader::L();
  for (int i = 1; i < argc; ++i) s.arguments.emplace_back(argv[i]);
  host::loader::RunProgram();
}
