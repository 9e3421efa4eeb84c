// The program that runs inside the kernel's process: the simulated robot. Its messages travel
// through an in-process channel (host/common/in_process_channel.h) to the kernel's one path of
// request handling, so it keeps its object id, its entries, every status and check, and the log
// says of it what it says of a process; only the address-space switches of a process are saved.
#include <cstdio>
#include <filesystem>
#include <system_error>

#include "host/common/quote.h"
#include "host/kernel/kernel.h"

namespace host::kernel {

void Kernel::RunInProcess(std::string executable, host::InProcessMain main) {
  inProcessExecutable_ = std::move(executable);
  inProcessMain_ = main;
}

// The program line names the robot's executable built with this kernel, by whatever path. Where
// that file is missing the line starts nothing inside either, so that it fails as it would fail
// to start as a process.
bool Kernel::RunsInKernel(const Object& o) const {
  if (!boot_.robotInKernel || inProcessMain_ == nullptr || inProcessTaken_) return false;
  std::error_code error;
  return std::filesystem::equivalent(o.program.executable, inProcessExecutable_, error);
}

bool Kernel::StartInKernel(Object& o) {
  host::InProcessStart start;
  start.arguments = o.program.arguments;
  start.environment = EnvironmentOf(o);
  const host::InProcessMain main = inProcessMain_;
  auto channel = std::make_unique<host::InProcessChannel>(
      [main, start = std::move(start)](host::Channel& end) mutable {
        start.channel = &end;
        main(start);
      });
  if (!channel->Ready()) return false;
  inProcessTaken_ = true;
  o.inKernel = true;
  o.channel = std::move(channel);
  return true;
}

void Kernel::NoteInKernelEnd(Object& o) {
  if (!o.channel) return;
  const std::string& crash = static_cast<host::InProcessChannel&>(*o.channel).Crash();
  if (crash.empty()) return;
  o.crashed = true;
  std::fprintf(stderr, "zelko: %s crashed: %s\n", o.program.name.c_str(),
               host::Quote(crash).c_str());
}

// Ended by the kernel (the watchdog): the program runs no more, as a killed process.
void Kernel::EndInKernel(Object& o) {
  if (o.channel) static_cast<host::InProcessChannel&>(*o.channel).Abandon();
}

}  // namespace host::kernel
