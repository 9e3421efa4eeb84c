// The host kernel: one CPU, one invocation at a time across all object processes.
//
// Scheduling. An invocation stack holds the running invocation on top and, below it, the
// invocations waiting in Call or Receive. Sent messages wait in one global FIFO; the next one is
// dispatched only when the stack is empty. Call and Receive pass the CPU at once to the object that
// must answer (a Call's callee; for Receive, the queued message carrying that reply box); a callee
// that is itself on the stack cannot answer and the request fails. When an invocation ends, the
// waiter below gets the reply (only the bytes replied) or, without one, kNoReply. The kernel reads
// only from the process on top of the stack, so the run is deterministic.
//
// Virtual time. When nothing is runnable the clock jumps to the next platform timer and fires every
// timer due then (one round); the run ends at the run length or when nothing is runnable and no
// timer is pending. A timer set at or before the time of the last round fires in the next round,
// which lies later (at the next timer, or kPastDueStepUs on), so virtual time always moves. In
// real-time mode each jump waits for the wall clock.
//
// Standstill. Messages sent without end into one virtual instant would hold the clock for ever:
// past the boot description's deliveries per instant, the object that sent most of them is ended
// ("livelock"). Beside that bound, a wall-clock guard ends the run when virtual time has not moved
// for the watchdog's time while invocations kept ending, or when it crawled (standstill.cpp), and
// ends the objects that kept it busy, not every object invoked meanwhile.
//
// Watchdog. The kernel spends at most the boot description's watchdog in wall time on an invocation
// while it is on top (waiting for its object's packets and serving its requests; start-up
// included); past it the object is ended as if it had died. An object that never answers and one
// that never stops asking are both caught.
//
// Processes. The kernel is the subreaper of every process its objects start; each object process
// runs in its own process group (a terminal's signals reach only the kernel) and dies with the
// kernel. Whatever an object leaves behind is ended when the object ends, and at the end of the
// run. SIGINT, SIGTERM and SIGHUP end the run in order (signals.h).
//
// Limits. What each object may hold (shared regions and their bytes, queued messages, reply boxes,
// timers) is bounded by the boot description's limits; a request beyond one is refused with
// kOverLimit and logged once per object and limit. The descriptors of the whole robot are bounded
// too: the kernel holds a reserve for what it opens itself, and a region that finds no descriptor
// is refused with kNoDescriptors, logged once and named in the summary.
//
// Requests. Each request of an object process is first checked (the packet, the caller's rights
// and limits) by a check that only reads; it changes the kernel's state only once its check has
// passed, and a request that fails is answered with its status and logged as before. What the
// kernel relies on of its own state (an object looked up by an id it keeps itself) is demanded
// (QBX_DEMAND, host/common/demand.h): a broken invariant stops the kernel with its place.
//
// Output. Every write of kernel.log, the consoles and the standard output is checked
// (run_output.h); an output that lost bytes is named in the summary and makes the run's status 1.
#pragma once

#include <sys/types.h>

#include <cstdint>
#include <cstdio>
#include <deque>
#include <map>
#include <memory>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include "host/client/move_outcomes.h"
#include "host/common/channel.h"
#include "host/common/in_process_channel.h"
#include "host/common/wire.h"
#include "host/kernel/boot_description.h"
#include "host/kernel/console_capture.h"
#include "host/kernel/descriptor_reserve.h"
#include "host/kernel/isolation.h"
#include "host/kernel/output_lock.h"
#include "host/kernel/progress_line.h"
#include "host/kernel/request_verdict.h"
#include "host/kernel/run_counters.h"
#include "host/kernel/run_output.h"
#include "host/kernel/shared_regions.h"
#include "host/kernel/signals.h"

namespace host::kernel {

// Why an object fails the run, as the summary and the log name it.
struct Failure {
  enum class Kind {
    kDied,
    kWasStopped,
    kFailedInit,
    kFailedStart,
    kFailedStop,
    kReported,
    kNoConsoleInput
  };
  Kind kind;
  std::string detail;  // a failed call's reason, the line reported, the input file; may be empty

  // "died", "was stopped", "failed Init (why)", "reported 'line'", "cannot read console input F".
  std::string Text() const;
  friend bool operator==(const Failure&, const Failure&) = default;
};

// How an object's process ended.
struct Ending {
  enum class Kind { kNoProcess, kUnknown, kSignal, kExit };
  Kind kind = Kind::kNoProcess;
  int number = 0;  // the signal, or the exit status

  bool Clean() const { return kind == Kind::kExit && number == 0; }
  // "exit status 0", "signal 9", "unknown"; empty when there was no process.
  std::string Text() const;
};

// A new object process on its way to its exec (process.cpp); ending it waits until it is there.
struct PendingStart;
struct PendingStartEnd {
  void operator()(PendingStart* start) const;
};

struct Object {
  enum class State { kNew, kStarting, kReady, kDead };
  OID oid = -1;
  ProgramLine program;
  pid_t pid = -1;
  std::unique_ptr<host::Channel> channel;
  bool inKernel = false;  // runs inside the kernel's process (in_kernel.cpp); channel is then
                          // a host::InProcessChannel
  State state = State::kNew;
  bool registered = false;
  bool followedUp = false;
  bool onStack = false;
  std::set<int32_t> selectors;
  bool lifeCycleApart = false;  // selectors 0-3 are ordinary entries (wire::kLifeCycleApart)
  std::string input;
  bool inputUnread = false;  // its console input file could not be read
  size_t inputPosition = 0;
  std::unique_ptr<ConsoleCapture> console;
  int32_t nextBox = 1;       // where NewBoxIndex looks first for the index of its next box
  bool stopped = false;      // ended by the watchdog
  bool crashed = false;      // inside the kernel's process: ended as a crashed process
  std::string startFailure;  // why its process could not be started: "PATH: REASON"
  std::unique_ptr<PendingStart, PendingStartEnd> pendingStart;  // until its turn
  std::vector<Failure> failures;  // in the order they happened, each once
  std::string lastLine;           // its last console line since the kernel's last call
  bool reported = false;          // it printed a failure line (failure_lines.h)
  std::set<Limit> limitsLogged;   // limits already named in the log
  uint64_t refusals = 0;          // requests refused, logged or not
  uint64_t consoleBytes = 0;      // console output written
};

// A call of the kernel itself: its reply is logged. The first four are the life-cycle calls, which
// go out as kLifeCycle packets.
enum class KernelCall { kNone, kInit, kStart, kStop, kDestroy, kConnect, kCleanUp };

inline bool IsLifeCycle(KernelCall call) {
  return call == KernelCall::kInit || call == KernelCall::kStart || call == KernelCall::kStop ||
         call == KernelCall::kDestroy;
}

struct Message {
  OID target = -1;
  int32_t selector = -1;
  OServiceEntry sender{-1, -1};
  std::vector<uint8_t> bytes;
  bool hasBox = false;
  RBoxID box;
  KernelCall kernelCall = KernelCall::kNone;
  OID cleanUpOf = -1;  // KernelCall::kCleanUp: the object that died
};

enum class Origin { kStartup, kQueued, kCall, kReceive };

struct Frame {
  OID object = -1;
  Origin origin = Origin::kStartup;
  Message message;
  uint32_t capacity = 0;  // room for the reply of a Call or Receive
  bool replied = false;
  std::vector<uint8_t> reply;
  uint64_t busyNs = 0;  // wall time the kernel spent on this invocation while it was on top
};

// What the kernel watches of the virtual instant the run stands at.
struct Instant {
  uint64_t timeUs = 0;              // the instant the deliveries were counted at
  uint64_t deliveries = 0;          // queued messages delivered at it
  std::map<OID, uint64_t> senders;  // those deliveries by sending object
  uint64_t watchedSinceNs = 0;      // wall time the guard watches from
  std::map<OID, uint64_t> causes;   // invocations each object caused since then (sends, calls)
};

// What the guard watches of virtual time's pace while the clock runs (standstill.cpp).
struct Pace {
  uint64_t sinceNs = 0;            // wall time the window began; 0 while the clock stands
  uint64_t fromUs = 0;             // virtual time then
  uint64_t lastUs = 0;             // virtual time of the last round seen
  uint64_t rounds = 0;             // rounds of timers since then
  std::map<OID, uint64_t> timers;  // timer firings of each object since then
};

struct Box {
  enum class State { kPending, kFilled, kFailed };
  State state = State::kPending;
  std::vector<uint8_t> bytes;
  int32_t failure = 0;
};

// Descriptors the kernel keeps back for each program it has yet to start (its console, its
// console input, its channel) and for the end of the run (the counters).
inline constexpr size_t kReservedPerProgram = 6;
inline constexpr size_t kReservedAtEnd = 4;

// The monotonic wall clock in nanoseconds.
uint64_t WallNs();

// How far a round of only past-due timers moves the virtual clock.
inline constexpr uint64_t kPastDueStepUs = 1000;

class Kernel {
 public:
  explicit Kernel(BootDescription boot);
  ~Kernel();
  // The program linked into the kernel (the simulated robot): a program line that starts
  // `executable` runs it inside the kernel's process, on a stack of its own, unless the boot
  // description says `robot process`. One such program per kernel; a second line runs as a
  // process.
  void RunInProcess(std::string executable, host::InProcessMain main);
  // Boots, runs and shuts down; the process exit status.
  int Run();

 private:
  // ---- phases ----
  void RunPhases();
  int EndOfRun(int signal);
  void LaunchProgram(Object& o);
  void StartProgram(Object& o);
  void CallEveryObject(KernelCall call, bool reverse);
  void RunUntilIdle(bool withClock);
  bool AdvanceClock();
  uint64_t NextRound() const;
  // Closes every channel, gives the processes graceMs to end and kills the rest, then whatever
  // they left behind. `judge`: an object that did not end with exit status 0 has died.
  void Shutdown(uint64_t graceMs, bool judge);
  int Summary();
  // The run ends at a signal: every process ends, and the log says so last; 128 + the signal.
  int EndInterrupted(int signal);
  void CheckInterrupt() const;

  // ---- standstill (standstill.cpp) ----
  void WatchFromNow();
  bool EndLivelock();
  void WatchStandstill();
  void WatchPace();
  // Counts who caused the invocation of `frame`, about to be dispatched.
  void NoteInvocation(const Frame& frame);
  // Ends the objects that kept the clock from moving, with `why`; the run ends.
  void EndHolders(const std::set<OID>& holders, const std::string& why);

  // ---- scheduling ----
  void ServeTop();
  void ServePacket(uint64_t startNs);
  bool AwaitPacket(Object& o, uint64_t startNs);
  void NoAnswer(Object& o);
  void SendFailed(Object& o);
  void EndUnreachable();
  void EndOwnersOfCutRegions();  // memory_fault.cpp
  void StopObject(Object& o, const std::string& why);
  void ChannelEnded(Object& o);
  void Dispatch(Frame frame);
  void DispatchQueued();
  void EndTop(int32_t failure);
  void Died(Object& o);
  void CleanUpAfter(const Object& o);
  void FailMessage(const Message& m, int32_t failure);
  void LogKernelCall(const Frame& f, int32_t failure);
  void OnConsoleLine(Object& o, const std::string& line);
  static std::string ReasonOf(const Object& o);

  // ---- requests (requests.cpp) ----
  // Each request is checked before it may change anything (the checks below); a request that
  // fails its check is rejected as the verdict says, one that passes is acted on.
  void Handle(Object& o, const uint8_t* packet, size_t size);
  void Answer(Object& o, const wire::ResultRecord& answer, const void* bytes = nullptr,
              size_t size = 0, int fd = -1);
  void AnswerStatus(Object& o, int32_t status);
  void Reject(Object& o, bool oneWay, const Verdict& verdict);
  void OnMessage(Object& o, wire::Op op, const uint8_t* body, size_t size);
  void OnReply(Object& o, const uint8_t* body, size_t size);
  void OnEndInvocation(Object& o, const uint8_t* body, size_t size);
  void OnEndOfStartup(Object& o);
  void OnFind(Object& o, const uint8_t* body, size_t size);
  void OnRegisterEntries(Object& o, const uint8_t* body, size_t size);
  void OnFollowUp(Object& o, const uint8_t* body, size_t size);
  void OnRegion(Object& o, wire::Op op, const uint8_t* body, size_t size);
  void AttachRegion(Object& o, const wire::RegionRecord& record);
  void OnBox(Object& o, wire::Op op, const uint8_t* body, size_t size);
  void OnConsole(Object& o, wire::Op op, const uint8_t* body, size_t size);
  void OnTimer(Object& o, wire::Op op, const uint8_t* body, size_t size);
  void OnAnalyzer(Object& o, const uint8_t* body, size_t size);
  void NoDescriptors(Object& o, int error);
  // Logs why a request was refused: the first kLoggedRefusals of an object, then one line saying
  // the rest are counted; the count goes to the log at the end of the run.
  static constexpr uint64_t kLoggedRefusals = 16;
  void Refuse(Object& o, const std::string& why);
  void LogRefusalCounts();
  void LogOverLimit(Object& o, Limit limit);
  wire::KernelView ViewOf(const Object& o) const;
  void SetState(Object& o, Object::State state);
  uint64_t QueuedFrom(OID oid) const;
  uint64_t BoxesOf(OID oid) const;
  uint64_t TimersOf(OID oid) const;
  // An index for a new reply box of the object that none of its boxes holds (1 to INT32_MAX).
  int32_t NewBoxIndex(Object& o);

  // ---- the checks of the requests (request_checks.cpp) ----
  // Each reads the record at the front of the body (body and size then point past it) and the
  // kernel's state, never changing it.
  Verdict VerifyPacket(const uint8_t*& body, size_t& size, wire::PacketHead* head) const;
  Verdict VerifyTarget(OServiceEntry target) const;
  Verdict VerifyMessage(const Object& o, wire::Op op, const uint8_t*& body, size_t& size,
                        wire::MessageRecord* record) const;
  Verdict VerifyReply(const uint8_t*& body, size_t& size, wire::ReplyRecord* record) const;
  Verdict VerifyFind(const uint8_t*& body, size_t& size, const Object** target) const;
  Verdict VerifyEntries(const Object& o, const uint8_t*& body, size_t& size,
                        wire::EntriesRecord* record, std::set<int32_t>* selectors) const;
  Verdict VerifyFollowUp(const Object& o, const uint8_t*& body, size_t& size,
                         wire::FollowUpRecord* record) const;
  Verdict VerifyRegion(const Object& o, wire::Op op, const uint8_t*& body, size_t& size,
                       wire::RegionRecord* record) const;
  Verdict VerifyBox(const Object& o, wire::Op op, const uint8_t*& body, size_t& size,
                    wire::BoxRecord* record) const;
  Verdict VerifyConsole(const Object& o, wire::Op op, const uint8_t*& body, size_t& size,
                        wire::ConsoleRecord* record) const;
  Verdict VerifyTimer(const Object& o, const uint8_t*& body, size_t& size,
                      wire::TimerRecord* record) const;
  Verdict VerifyAnalyzer(const uint8_t*& body, size_t& size, wire::AnalyzerRecord* record) const;
  // True when `wanted` goes beyond the object's limit.
  bool Beyond(Limit limit, uint64_t wanted) const;

  friend struct KernelHarness;  // the request tests and the request fuzz driver

  // ---- processes ----
  // Makes the object's process, or starts the program inside the kernel's; false, with the
  // reason in startFailure, when it cannot. The kernel does not wait for the process to reach its
  // exec: it is confirmed at its turn.
  bool Spawn(Object& o);
  bool CannotStart(Object& o, std::string why);
  // Waits until the object's process has called exec or failed to (a no-op once confirmed); one
  // that failed loses its channel and keeps the reason in startFailure. ConfirmStarts: every one.
  void ConfirmStart(Object& o);
  void ConfirmStarts();
  // What a program finds in its environment (QBX_OID, QBX_NAME, QBX_MODEL, ...).
  std::vector<std::pair<std::string, std::string>> EnvironmentOf(const Object& o) const;
  // ---- the program inside the kernel's process (in_kernel.cpp) ----
  bool RunsInKernel(const Object& o) const;
  bool StartInKernel(Object& o);
  void EndInKernel(Object& o);
  // Before its channel goes: whether the program ended as crashed, said on standard error as a
  // crashed process's runtime says it.
  void NoteInKernelEnd(Object& o);
  Ending Reap(Object& o, uint64_t deadlineNs);
  void EndLeftBehind(const std::string& who, const std::string& whose);

  Object* ByOid(OID oid);
  const Object* ByOid(OID oid) const;
  Object* ByName(const std::string& name);
  const Object* ByName(const std::string& name) const;
  Frame& Top() { return stack_.back(); }
  void Log(const std::string& line);
  static void Fail(Object& o, Failure failure);
  // The name of a call of the kernel in the log ("Init", "clean-up of NAME").
  std::string CallName(const Message& m) const;

  BootDescription boot_;
  RunOutput output_;  // before the objects: their consoles write through it to the end
  host::client::MoveOutcomes moves_;  // what became of the scripted client's moves
  ProgressLine progress_;             // the run's progress on a terminal
  OutputLock outputLock_;             // the output folder, held for the run
  std::vector<std::unique_ptr<Object>> objects_;
  std::vector<Frame> stack_;
  std::deque<Message> queue_;
  std::vector<OID> sendFailed_;  // objects an answer did not reach; seen to at the next step
  std::map<std::pair<OID, int32_t>, Box> boxes_;
  struct Timer {
    OID object;
    int32_t selector;
  };
  std::map<std::pair<uint64_t, uint64_t>, Timer> timers_;  // (time, order of setting)
  uint64_t timerCount_ = 0;  // one per timer set: 64 bits do not wrap within any run
  uint64_t nowUs_ = 0;
  // KernelView::generation: which objects take which selectors. It moves a few times per program
  // of the boot description (start, registration, ready, death), so it never wraps.
  uint32_t generation_ = 0;
  uint64_t wallStartNs_ = 0;
  bool clockRunning_ = false;
  bool roundFired_ = false;  // a round of timers has fired at nowUs_
  Instant instant_;
  Pace pace_;
  bool invocationEnded_ = false;  // since the guard last looked
  bool runEnded_ = false;         // the guard ended the run: the clock moves no more
  SharedRegions regions_;
  CpuClaim cpuClaim_;  // held while the robot runs
  RunCounters counters_;
  std::vector<uint64_t> packet_;
  DescriptorReserve reserve_;
  uint64_t descriptorRefusals_ = 0;  // regions refused for want of a descriptor
  ProcessIsolation isolation_;
  std::string inProcessExecutable_;
  host::InProcessMain inProcessMain_ = nullptr;
  bool inProcessTaken_ = false;
};

}  // namespace host::kernel
