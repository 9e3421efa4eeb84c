// An object program inside the kernel's process (the simulated robot): the kernel runs it on a
// stack of its own with the program's end of an in-process channel (host/common/
// in_process_channel.h). The loader then serves it as it serves a program in a process of its
// own, with the same call table, trap and one-way requests; only its start and its end differ.
#pragma once

#include "host/common/in_process_channel.h"

namespace host::loader {

// Starts the program linked with the kernel (its entry table) and serves it until the kernel
// closes its channel; then the program writes out what it keeps (AtKernelGone) and its stack is
// left. The environment takes the place of the process's (QBX_OID, QBX_NAME, QBX_MODEL, ...). One
// such program per process: the runtime's state is the process's.
void RunInKernel(const host::InProcessStart& start);

}  // namespace host::loader
