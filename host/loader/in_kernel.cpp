#include "host/loader/in_kernel.h"

#include <cstdlib>

#include "host/common/coroutine.h"
#include "host/loader/counters.h"
#include "host/loader/loader.h"

namespace host::loader {
namespace {

// The program's globals stay as they are, as in a process that ends without exit functions.
void LeaveKernelProcess() { host::Coroutine::Exit(); }

}  // namespace

void RunInKernel(const host::InProcessStart& start) {
  State& s = L();
  s.channel = start.channel;
  s.inKernelProcess = true;
  s.environment = start.environment;
  s.startupStartNs = CounterClockNs();  // after the environment: it says whether to count
  s.arguments = start.arguments;
  const char* oid = Environment("QBX_OID");
  const char* name = Environment("QBX_NAME");
  s.self = oid ? std::atoi(oid) : -1;
  s.name = name ? name : "";
  s.leave = &LeaveKernelProcess;
  s.receiveBuffer.assign(host::kMaxPacket / 8 + 1, 0);
  InstallKernelCalls();
  RunProgram();
}

}  // namespace host::loader
