// The run of an object program: start-up, then one invocation at a time.
#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "host/common/demand.h"
#include "host/loader/counters.h"
#include "host/loader/loader.h"
#include "runtime/kernel/kernel_calls.h"
#include "runtime/startup/object_startup.h"

namespace host::loader {

void ServeInvocations() {
  State& s = L();
  for (;;) {
    int fd = -1;
    long n = s.channel->Receive(s.receiveBuffer.data(), s.receiveBuffer.size() * 8, &fd);
    if (n <= 0) KernelGone();
    const auto* p = reinterpret_cast<const uint8_t*>(s.receiveBuffer.data());
    wire::PacketHead head;
    wire::InvokeRecord invoke;
    std::memcpy(&head, p, sizeof head);
    const bool lifeCycle = head.op == static_cast<uint32_t>(wire::Op::kLifeCycle);
    if ((head.op != static_cast<uint32_t>(wire::Op::kInvoke) && !lifeCycle) ||
        static_cast<size_t>(n) < sizeof head + sizeof invoke) {
      std::fprintf(stderr, "zelko loader: unexpected packet %u from the kernel\n", head.op);
      std::_Exit(3);
    }
    std::memcpy(&invoke, p + sizeof head, sizeof invoke);
    TakeView(invoke.view);
    size_t size =
        std::min<size_t>(invoke.size, static_cast<size_t>(n) - sizeof head - sizeof invoke);
    // Zero padding behind the message: entry functions read fixed words of short messages, and
    // the handlers of the fixed-size records (up to 256 bytes) read whole records.
    s.invocationBuffer.assign(std::max<size_t>(size, 256) / 8 + 4, 0);
    s.invocationSize = size;
    std::memcpy(s.invocationBuffer.data(), p + sizeof head + sizeof invoke, size);

    Invocation& inv = s.invocation;
    // One invocation at a time: the last one ended, through its return or through its jump out.
    QBX_DEMAND(!inv.active);
    inv.active = true;
    inv.answerable = invoke.answerable != 0;
    inv.replied = false;
    inv.sender = invoke.sender;
    const uint64_t startNs = CounterClockNs();
    if (setjmp(inv.jump) == 0) {
      ObjectEntryFunction entry = EntryOfInvocation(lifeCycle, invoke.selector);
      if (entry != nullptr) entry(s.invocationBuffer.data());
    }
    inv.active = false;
    loader::CountEntry(startNs);
    SendEndInvocation();
  }
}

void TakeLifeCycleApart(const ObjectEntryFunction (&lifeCycle)[4]) {
  L().lifeCycleApart = lifeCycle;
}

ObjectEntryFunction EntryOfInvocation(bool lifeCycle, int32_t selector) {
  const State& s = L();
  const bool lifeCycleSelector = selector >= kSelectorInit && selector <= kSelectorDestroy;
  if (lifeCycle) {
    if (!lifeCycleSelector) return nullptr;
    if (s.lifeCycleApart != nullptr) return s.lifeCycleApart[selector];
  } else if (lifeCycleSelector && s.lifeCycleApart == nullptr) {
    return nullptr;
  }
  return s.table ? ScanEntryTable(s.table, selector) : nullptr;
}

size_t InvocationSize() { return L().invocationSize; }

void RunProgram() {
  State& s = L();
  // The platform grants each object a heap region size in the start-up argument's first word.
  uint32_t startupArgument[4] = {16384, 0, 0, 0};
  s.startupArmed = true;
  if (setjmp(s.startupJump) == 0) ObjectStartup(startupArgument);
  EndOfStartup();  // no-op unless start-up ended early through ExitInvocation
  CountEntry(s.startupStartNs);
  ServeInvocations();
}

}  // namespace host::loader
