// The processes of a robot beyond its objects. The kernel is the subreaper of every process the
// objects start, so that a child an object leaves behind becomes the kernel's own child when that
// object ends, and is ended by it; each object process dies with the kernel.
#pragma once

#include <sys/types.h>

#include <cstdint>
#include <vector>

namespace host::kernel {

// Makes this process the subreaper of its descendants; false where the system refuses.
bool BecomeSubreaper();

// In a child about to become an object process (raw_call.h): it gets SIGKILL when the kernel's
// process ends. 0, or the errno of the failure: ESRCH when the kernel had ended already (the child
// is then the orphan of another process).
int DieWithKernel(pid_t kernel);

// How long ending what the objects left behind may take, in wall time.
inline constexpr uint64_t kLeftoverMs = 2000;

struct Leftovers {
  int ended = 0;  // killed and reaped
  int left = 0;   // still children of this process when the time was up
};

// Kills and reaps every child of this process that is not one of `objects` (the live object
// processes), and theirs in turn as they are handed on, for at most kLeftoverMs.
Leftovers EndOrphans(const std::vector<pid_t>& objects);

}  // namespace host::kernel
