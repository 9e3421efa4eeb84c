// The loader part linked into every object program (library zelko_loader, which also holds main).
// It connects to the kernel before any other static constructor runs, fills the kernel-call layer
// with its own call table and trap, runs the start-up routine and then serves one invocation at a
// time until the kernel closes the channel.
#pragma once

#include <csetjmp>
#include <cstdint>
#include <map>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "host/common/channel.h"
#include "host/common/wire.h"
#include "runtime/object/entry_table.h"
#include "runtime/types.h"

namespace host::loader {

struct Invocation {
  bool active = false;
  bool answerable = false;
  bool replied = false;
  OServiceEntry sender{-1, -1};
  std::jmp_buf jump;
};

struct Mapping {
  void* base;
  size_t size;
  int count;      // attaches in this process; unmapped when it falls to 0
  bool writable;  // made or attached with flag 2; else mapped for reading only
  int watch;      // inside the kernel's process, its watch (host/common/memory_fault.h); else -1
};

struct State {
  host::Channel* channel = nullptr;  // lives as long as the program runs
  // The program runs inside the kernel's process (in_kernel.h), with `environment` in place of
  // the process's.
  bool inKernelProcess = false;
  std::vector<std::pair<std::string, std::string>> environment;
  // Ends the program once the kernel has gone: the process exits, or the program's stack is left.
  void (*leave)() = nullptr;
  OID self = -1;
  std::string name;
  Invocation invocation;
  bool inStartup = true;
  bool startupArmed = false;  // startupJump is set (main has begun the start-up routine)
  // When the start-up began for the counters: at the connection, so that the requests of static
  // constructors, and their wait for the kernel to serve this program's start-up, fall inside it.
  uint64_t startupStartNs = 0;
  std::jmp_buf startupJump;
  const ObjectEntry* table = nullptr;
  std::map<MemoryRegionID, Mapping> mappings;
  std::map<void*, size_t> privateRegions;
  std::vector<uint64_t> receiveBuffer;     // one packet from the kernel
  std::vector<uint64_t> invocationBuffer;  // the message of the current invocation
  size_t invocationSize = 0;               // its size in bytes, as the kernel delivered it
  std::vector<std::string> arguments;      // the program's arguments (argv[1..])
  // A reply not yet sent: it travels with the end of the invocation (one packet, one wake-up of
  // the kernel), or just before the next request when the entry goes on talking to the kernel.
  bool replyPending = false;
  std::vector<uint8_t> pendingReply;
  // The kernel's view as of its last packet; unknown until the first one came.
  bool viewKnown = false;
  wire::KernelView view{};
  // Targets that took a Send in generation `sendableGeneration` (and take one as long as it lasts).
  uint32_t sendableGeneration = 0;
  std::vector<OServiceEntry> sendable;
  std::vector<int32_t> selectors;  // of the entry table the kernel registered, sorted
  // Init, Start, Stop and Destroy of a program that keeps its life cycle apart from its table
  // (TakeLifeCycleApart); null for a program on the object framework.
  const ObjectEntryFunction* lifeCycleApart = nullptr;
};

State& L();

// Start-up, then one invocation at a time until the kernel has gone; the channel is connected and
// the kernel calls installed.
[[noreturn]] void RunProgram();

// A variable of the program's environment: the process's, or what the kernel gave a program in
// its own process. Null when it is not set.
const char* Environment(const char* name);
// True when the program runs inside the kernel's process: it ends when the kernel ends, with
// nothing written out after (AtKernelGone runs only when the kernel closes the channel).
bool InKernelProcess();

// Installs the call table and the trap behind the kernel-call layer.
void InstallKernelCalls();
// Binds this process's life to the kernel's, and that of every process it forks to its own
// (host/loader/lifetime.cpp).
void BindLifetime();

// A request to the kernel and its answer. `data` points at the bytes after the result record
// (valid until the next request), `fd` receives a passed descriptor.
wire::ResultRecord Transact(wire::Op op, const void* record, size_t recordSize,
                            const void* bytes = nullptr, size_t byteCount = 0,
                            const uint8_t** data = nullptr, int* fd = nullptr);
// Keeps what the kernel's packet tells of the kernel's state.
void TakeView(const wire::KernelView& view);
// Send, HostSetTimer and HostNow: one way or answered here when the kernel's view shows the
// answer, else a request to the kernel.
[[nodiscard]] OStatus SendMessage(OServiceEntry target, const void* msg, size_t size);
[[nodiscard]] OStatus SetTimer(uint64_t timeUs, int32_t selector);
[[nodiscard]] OStatus Now(uint64_t* timeUs);
// Sends a deferred reply now, ahead of another request.
void FlushReply();
// Ends the invocation (with the deferred reply, if any).
void SendEndInvocation();
// A request without answer.
void SendOneWay(wire::Op op, const void* record = nullptr, size_t recordSize = 0,
                const void* bytes = nullptr, size_t byteCount = 0);
// A request without answer that needs no attention before the invocation's next packet: it goes
// without waking the kernel, which takes it in order with that packet.
void PostOneWay(wire::Op op, const void* record, size_t recordSize, const void* bytes = nullptr,
                size_t byteCount = 0);
// The kernel has gone: the run is over for this process.
[[noreturn]] void KernelGone();
// A function to run when the kernel has gone, just before the process ends (the simulated robot
// writes out the rest of its trace). One per program; it runs at most once.
void AtKernelGone(void (*handler)());

// A system object that is not built on the object framework serves selectors 0-3 as ordinary
// entries of its own protocol and takes its life cycle apart: the kernel's Init, Start, Stop and
// Destroy reach lifeCycle[0..3] instead of the table's entries 0-3, which other objects may call.
// Called by a static constructor of the program (host/sysobj/common/life_cycle_apart.h), before
// start-up registers the table; the array must outlive the program's run.
void TakeLifeCycleApart(const ObjectEntryFunction (&lifeCycle)[4]);

// The entry that serves an invocation: a life-cycle call (kLifeCycle packet) goes to entries 0-3
// of the table or to those taken apart; a message goes to the table's entry of its selector, but
// never to a life-cycle entry. Null when there is none.
ObjectEntryFunction EntryOfInvocation(bool lifeCycle, int32_t selector);

// Serves invocations until the kernel closes the channel.
[[noreturn]] void ServeInvocations();

// Bytes of the message that started the current invocation, so that handlers can check a record
// against what actually arrived.
size_t InvocationSize();

// Arguments the boot description gave the program.
const std::vector<std::string>& ProgramArguments();

}  // namespace host::loader
