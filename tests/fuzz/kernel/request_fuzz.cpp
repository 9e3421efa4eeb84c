// The kernel's request decoding on any packets, on the in-process harness
// (tests/host/kernel/kernel_harness.h). Each input is a series of packets
//   [control byte][16-bit length, little-endian][packet bytes]
// handed to the object on top of the invocation stack, as the kernel reads them. When the stack is
// empty the control byte chooses whose invocation starts (start-up, a life-cycle call, a message).
// A packet of a one-way operation must never be answered: the loader that sent it reads its next
// answer as that of its next request.
#include <fcntl.h>
#include <unistd.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "tests/host/kernel/kernel_harness.h"

namespace {

// The kernel logs on standard output; a run of the fuzzer need not print it.
struct QuietOutput {
  QuietOutput() {
    std::fflush(stdout);
    saved = dup(1);
    int null = open("/dev/null", O_WRONLY | O_CLOEXEC);
    dup2(null, 1);
    close(null);
  }
  ~QuietOutput() {
    std::fflush(stdout);
    dup2(saved, 1);
    close(saved);
  }
  int saved;
};

bool IsOneWay(const uint8_t* packet, size_t size) {
  host::wire::PacketHead head;
  if (size < sizeof head) return false;
  std::memcpy(&head, packet, sizeof head);
  using host::wire::Op;
  for (Op op :
       {Op::kReply, Op::kEndInvocation, Op::kEndOfStartup, Op::kSendOneWay, Op::kSetTimerOneWay}) {
    if (head.op == static_cast<uint32_t>(op)) return true;
  }
  return false;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  QuietOutput quiet;
  host::kernel::ObjectLimits limits;
  limits.regionBytes = 1 << 20;
  host::kernel::Kernel kernel(host::kernel::KernelHarness::Boot(limits));
  host::kernel::KernelHarness harness(kernel);
  while (size >= 3) {
    uint8_t control = data[0];
    size_t length = std::min<size_t>(data[1] | (data[2] << 8), size - 3);
    data += 3;
    size -= 3;
    if (!harness.EnsureTop(control)) break;
    const OID sender = harness.Top();
    harness.Handle(data, length);
    if (IsOneWay(data, length) && harness.Answered(sender)) {
      std::fprintf(stderr, "a one-way packet of operation %u was answered\n", data[0]);
      std::abort();
    }
    harness.Drain();
    data += length;
    size -= length;
  }
  return 0;
}
