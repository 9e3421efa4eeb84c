// Boot phases and scheduling of the host kernel.
#include "host/kernel/kernel.h"

#include <sched.h>
#include <signal.h>
#include <sys/prctl.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <time.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <fstream>
#include <sstream>

#include "host/common/demand.h"
#include "host/common/memory_fault.h"
#include "host/common/posix_call.h"
#include "host/common/quote.h"
#include "host/kernel/failure_lines.h"
#include "host/kernel/robot_processes.h"
#include "runtime/kernel/kernel_calls.h"
#include "runtime/object/entry_table.h"
#include "runtime/object/life_cycle_message.h"
#include "runtime/proxies/service_manager_messages.h"

namespace host::kernel {
namespace {

bool MoreFollows(uint32_t op) {
  return op == static_cast<uint32_t>(wire::Op::kSendOneWay) ||
         op == static_cast<uint32_t>(wire::Op::kSetTimerOneWay) ||
         op == static_cast<uint32_t>(wire::Op::kReply);
}

// How long the processes get to end after their channels closed: at the end of the run, and when
// a signal ends it (then the user waits).
constexpr uint64_t kShutdownGraceMs = 5000;
constexpr uint64_t kInterruptGraceMs = 2000;
// How long a process whose channel ended gets to end before it is killed.
constexpr uint64_t kDeathGraceMs = 2000;

bool MakeDirectories(const std::string& path) {
  std::string partial;
  std::istringstream parts(path);
  if (!path.empty() && path[0] == '/') partial = "/";
  for (std::string part; std::getline(parts, part, '/');) {
    if (part.empty()) continue;
    partial += part + "/";
    if (QBX_POSIX_TRY(mkdir(partial.c_str(), 0755)) != 0 && errno != EEXIST) return false;
  }
  return true;
}

std::vector<uint8_t> Bytes(const void* p, size_t n) {
  auto b = static_cast<const uint8_t*>(p);
  return std::vector<uint8_t>(b, b + n);
}

const char* NameOf(KernelCall call) {
  switch (call) {
    case KernelCall::kInit: return "Init";
    case KernelCall::kStart: return "Start";
    case KernelCall::kStop: return "Stop";
    case KernelCall::kDestroy: return "Destroy";
    case KernelCall::kConnect: return "Connect";
    case KernelCall::kCleanUp: return "clean-up";
    case KernelCall::kNone: break;
  }
  return "";
}

int32_t SelectorOf(KernelCall call) {
  switch (call) {
    case KernelCall::kInit: return kSelectorInit;
    case KernelCall::kStart: return kSelectorStart;
    case KernelCall::kStop: return kSelectorStop;
    case KernelCall::kDestroy: return kSelectorDestroy;
    case KernelCall::kConnect: return kServiceManagerConnectSelector;
    case KernelCall::kCleanUp: return kServiceManagerCleanUpSelector;
    case KernelCall::kNone: break;
  }
  return -1;
}

Failure::Kind FailureOf(KernelCall call) {
  if (call == KernelCall::kInit) return Failure::Kind::kFailedInit;
  if (call == KernelCall::kStart) return Failure::Kind::kFailedStart;
  return Failure::Kind::kFailedStop;
}

}  // namespace

std::string Failure::Text() const {
  const std::string reason = detail.empty() ? "" : " (" + detail + ")";
  switch (kind) {
    case Kind::kDied: return "died";
    case Kind::kWasStopped: return "was stopped";
    case Kind::kFailedInit: return "failed Init" + reason;
    case Kind::kFailedStart: return "failed Start" + reason;
    case Kind::kFailedStop: return "failed Stop" + reason;
    case Kind::kReported: return "reported '" + detail + "'";
    case Kind::kNoConsoleInput: return "cannot read console input " + detail;
  }
  return "";
}

uint64_t WallNs() {
  timespec t;
  clock_gettime(CLOCK_MONOTONIC, &t);
  return static_cast<uint64_t>(t.tv_sec) * 1000000000ull + static_cast<uint64_t>(t.tv_nsec);
}

Kernel::Kernel(BootDescription boot) : boot_(std::move(boot)) {
  output_.SetClock(&nowUs_);
  packet_.assign(host::kMaxPacket / 8 + 1, 0);
  OID next = 1;
  for (const auto& program : boot_.programs) {
    auto o = std::make_unique<Object>();
    o->oid = next++;
    o->program = program;
    moves_.WatchProgram(program.executable, program.arguments, boot_.scenario);
    objects_.push_back(std::move(o));
  }
}

Kernel::~Kernel() = default;

void Kernel::Log(const std::string& line) { output_.Log(line); }

void Kernel::Fail(Object& o, Failure failure) {
  if (std::find(o.failures.begin(), o.failures.end(), failure) == o.failures.end()) {
    o.failures.push_back(std::move(failure));
  }
}

std::string Kernel::CallName(const Message& m) const {
  if (m.kernelCall != KernelCall::kCleanUp) return NameOf(m.kernelCall);
  const Object* dead = ByOid(m.cleanUpOf);
  QBX_DEMAND(dead != nullptr);
  return std::string(NameOf(m.kernelCall)) + " of " + dead->program.name;
}

Object* Kernel::ByOid(OID oid) {
  if (oid < 1 || static_cast<size_t>(oid) > objects_.size()) return nullptr;
  return objects_[static_cast<size_t>(oid) - 1].get();
}
const Object* Kernel::ByOid(OID oid) const {
  if (oid < 1 || static_cast<size_t>(oid) > objects_.size()) return nullptr;
  return objects_[static_cast<size_t>(oid) - 1].get();
}
Object* Kernel::ByName(const std::string& name) {
  for (auto& o : objects_) {
    if (o->program.name == name) return o.get();
  }
  return nullptr;
}
const Object* Kernel::ByName(const std::string& name) const {
  for (const auto& o : objects_) {
    if (o->program.name == name) return o.get();
  }
  return nullptr;
}

int Kernel::Run() {
  counters_.SwitchOn(boot_.counters);
  counters_.Started();
  if (!MakeDirectories(boot_.output)) {
    std::fprintf(stderr, "zelko: cannot make output directory %s\n", boot_.output.c_str());
    return 2;
  }
  // Every object may hold its limit of regions, each a descriptor in the kernel: take all the
  // descriptors the system grants, so that one object at its limit leaves room for the others.
  rlimit files{};
  if (QBX_POSIX_CALL(getrlimit(RLIMIT_NOFILE, &files)) == 0 && files.rlim_cur < files.rlim_max) {
    files.rlim_cur = files.rlim_max;
    QBX_POSIX_CALL(setrlimit(RLIMIT_NOFILE, &files));
  }
  // A write beyond a file-size limit fails with EFBIG and is reported like any failed write,
  // rather than ending the process that made it; the objects inherit this.
  signal(SIGXFSZ, SIG_IGN);
  // Not dumpable: an object, a process of the same user, cannot reach into the kernel's memory
  // through /proc/PID/mem or take its descriptors.
  QBX_POSIX_CALL(prctl(PR_SET_DUMPABLE, 0, 0, 0, 0));
  if (const std::string why = outputLock_.Take(boot_.output); !why.empty()) {
    std::fprintf(stderr, "zelko: %s\n", why.c_str());
    return 2;
  }
  std::string error;
  if (!output_.OpenLog(boot_.output, &error)) {
    std::fprintf(stderr, "zelko: cannot write %s\n", error.c_str());
    return 2;
  }
  CatchInterrupts();
  // Memory an object shares with the kernel cut short under it ends that object, not the kernel.
  QBX_DEMAND(CatchSharedMemoryFaults());
  BecomeSubreaper();
  reserve_.Hold(kReservedPerProgram * objects_.size() + kReservedAtEnd);
  std::vector<std::string> notes;
  const bool isolated = isolation_.Prepare(&notes);
  for (const std::string& note : notes) Log(note);
  if (!isolated) {
    std::fprintf(stderr, "zelko: %s\n", notes.back().c_str());
    return 2;
  }
  bool interrupted = false;
  try {
    RunPhases();
  } catch (const Interrupted&) {
    progress_.End();
    stack_.clear();
    queue_.clear();
    interrupted = true;
  }
  // From here on the kernel opens what it needs at the end (the counters; the sanitizer runtimes
  // check memory through a pipe), whatever the regions still hold.
  reserve_.Release(reserve_.held());
  if (interrupted) {
    Shutdown(kInterruptGraceMs, false);
  } else {
    Shutdown(kShutdownGraceMs, true);
  }
  return EndOfRun(InterruptSignal());
}

void Kernel::RunPhases() {
  // Every process is made at once, the kernel not waiting for any to reach its exec; each sets
  // itself up, is loaded and runs its static constructors side by side with the others, on every
  // allowed CPU, until its first request waits in its channel. The kernel learns whether a process
  // reached its program at that program's turn (ConfirmStart), and serves one start-up after the
  // other in boot order, reading only the channel of the program whose turn it is and putting that
  // program on the robot's CPU, so the run is the same as when each program began only after the
  // one before had registered.
  for (auto& o : objects_) LaunchProgram(*o);
  cpuClaim_ = PlaceRobot(boot_.cpu);
  for (auto& o : objects_) StartProgram(*o);
  CallEveryObject(KernelCall::kInit, false);
  if (Object* sm = ByName("OServiceManager"); sm && sm->state == Object::State::kReady) {
    Message connect;
    connect.target = sm->oid;
    connect.selector = kServiceManagerConnectSelector;
    connect.bytes.assign(4, 0);
    connect.kernelCall = KernelCall::kConnect;
    if (sm->selectors.count(kServiceManagerConnectSelector)) {
      queue_.push_back(std::move(connect));
      RunUntilIdle(false);
    } else {
      Log("OServiceManager: no Connect entry");
    }
  }
  CallEveryObject(KernelCall::kStart, false);
  counters_.Booted();
  clockRunning_ = true;
  wallStartNs_ = WallNs();
  progress_.Start(boot_.output + "/robot-trace.csv", boot_.realtime, ErrorIsTerminal());
  RunUntilIdle(true);
  progress_.End();
  clockRunning_ = false;
  counters_.RunEnded();
  timers_.clear();
  Log("run: ended at virtual time " + std::to_string(nowUs_ / 1000) + " ms");
  CallEveryObject(KernelCall::kStop, true);
  CallEveryObject(KernelCall::kDestroy, true);
}

// The last lines of the log and the exit status; `signal` is the one that ended the run, or 0.
int Kernel::EndOfRun(int signal) {
  for (const std::string& line : moves_.Lines(nowUs_)) Log(line);
  LogRefusalCounts();
  if (descriptorRefusals_ > 0) {
    Log("run: " + std::to_string(descriptorRefusals_) +
        " shared regions refused for want of descriptors");
  }
  std::vector<std::string> names;
  for (auto& o : objects_) names.push_back(o->program.name);
  output_.Show(counters_.Report(boot_.output, names, nowUs_));
  int status = Summary();
  if (signal == 0) return status;
  Log("interrupted by signal " + std::to_string(signal) + " at " + std::to_string(nowUs_ / 1000) +
      " ms");
  output_.Flush();
  return 128 + signal;
}

void Kernel::CheckInterrupt() const {
  if (InterruptSignal() != 0) throw Interrupted{};
}

// 0 when every program started, initialised and ran to the end, every region found a descriptor
// and every output was written whole; else 1 and one line naming each object that did not, then
// "descriptors ran out" and each output that lost bytes.
int Kernel::Summary() {
  output_.Flush();
  std::vector<std::string> clauses;
  for (auto& o : objects_) {
    if (o->failures.empty()) continue;
    std::string what;
    for (const auto& f : o->failures) what += (what.empty() ? "" : " and ") + f.Text();
    clauses.push_back(o->program.name + " " + what);
  }
  if (const std::string moves = moves_.Failures(); !moves.empty()) clauses.push_back(moves);
  if (descriptorRefusals_ > 0) clauses.push_back("descriptors ran out");
  for (const auto& lost : output_.Incomplete()) clauses.push_back(lost);
  if (clauses.empty()) return 0;
  std::string line;
  for (const auto& c : clauses) line += (line.empty() ? "" : ", ") + c;
  Log("summary: " + line);
  output_.Flush();
  return 1;
}

void Kernel::LaunchProgram(Object& o) {
  reserve_.Release(kReservedPerProgram);  // for its console, its input and its channel
  o.console = std::make_unique<ConsoleCapture>(
      o.program.name, boot_.output + "/" + o.program.name + ".console", output_,
      [this, &o](const std::string& line) { OnConsoleLine(o, line); });
  if (!o.program.inputFile.empty()) {
    std::ifstream in(o.program.inputFile, std::ios::binary);
    o.inputUnread = !in;
    o.input.assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
  }
  // One that cannot be started is logged at its turn, with the other lines of its start.
  Spawn(o);
}

// Serves the start-up of a launched program: its start-up and registration run as its first
// invocation.
void Kernel::StartProgram(Object& o) {
  ConfirmStart(o);
  if (o.inputUnread) {
    Failure failure{Failure::Kind::kNoConsoleInput, o.program.inputFile};
    Log(o.program.name + ": " + failure.Text());
    Fail(o, std::move(failure));
  }
  if (!o.channel) {
    Log(o.program.name + ": cannot start" + (o.startFailure.empty() ? "" : " " + o.startFailure));
    SetState(o, Object::State::kDead);
    Fail(o, {Failure::Kind::kDied, ""});
    return;
  }
  Log(o.program.name + ": started as oid " + std::to_string(o.oid));
  cpuClaim_.Place(o.pid);
  SetState(o, Object::State::kStarting);
  Frame startup;
  startup.object = o.oid;
  startup.origin = Origin::kStartup;
  o.onStack = true;
  stack_.push_back(std::move(startup));
  RunUntilIdle(false);
}

void Kernel::CallEveryObject(KernelCall call, bool reverse) {
  const int32_t selector = SelectorOf(call);
  std::vector<Object*> order;
  for (auto& o : objects_) order.push_back(o.get());
  if (reverse) std::reverse(order.begin(), order.end());
  for (Object* o : order) {
    if (o->state != Object::State::kReady) continue;
    if (!o->lifeCycleApart && !o->selectors.count(selector)) {
      Log(o->program.name + ": no " + NameOf(call) + " entry");
      if (call == KernelCall::kInit) Fail(*o, {Failure::Kind::kFailedInit, ""});
      continue;
    }
    Message m;
    m.target = o->oid;
    m.selector = selector;
    LifeCycleMessage body{selector, 0, 0};
    m.bytes = Bytes(&body, sizeof body);
    m.kernelCall = call;
    queue_.push_back(std::move(m));
  }
  RunUntilIdle(false);
}

void Kernel::RunUntilIdle(bool withClock) {
  WatchFromNow();
  for (;;) {
    CheckInterrupt();
    EndUnreachable();
    EndOwnersOfCutRegions();
    WatchStandstill();
    if (!stack_.empty()) {
      ServeTop();
    } else if (!queue_.empty()) {
      DispatchQueued();
    } else if (!(withClock && AdvanceClock())) {
      return;
    }
  }
}

bool Kernel::AdvanceClock() {
  if (timers_.empty() || runEnded_) return false;
  if (boot_.untilScenarioEnds && moves_.Played(nowUs_)) return false;
  uint64_t next = timers_.begin()->first.first;
  if (roundFired_ && next <= nowUs_) next = NextRound();
  uint64_t limit = boot_.runLengthMs * 1000;
  if (boot_.runLengthMs > 0 && next > limit) {
    nowUs_ = std::max(nowUs_, limit);
    return false;
  }
  const uint64_t before = nowUs_;
  nowUs_ = std::max(nowUs_, next);
  roundFired_ = true;
  if (boot_.realtime) {
    uint64_t due = wallStartNs_ + nowUs_ * 1000;
    uint64_t now = WallNs();
    if (due > now) {
      timespec wait{static_cast<time_t>((due - now) / 1000000000ull),
                    static_cast<long>((due - now) % 1000000000ull)};
      // Called directly: an interruption is how a signal that ends the run is noticed.
      while (nanosleep(&wait, &wait) != 0 && errno == EINTR) CheckInterrupt();
    }
  }
  if (nowUs_ != before) WatchFromNow();
  progress_.Tick(nowUs_);
  while (!timers_.empty() && timers_.begin()->first.first <= nowUs_) {
    auto [key, timer] = *timers_.begin();
    timers_.erase(timers_.begin());
    Message m;
    m.target = timer.object;
    m.selector = timer.selector;
    TimerMessage body{key.first};
    m.bytes = Bytes(&body, sizeof body);
    queue_.push_back(std::move(m));
  }
  return true;
}

// The round after the one at nowUs_, when timers set at or before it are pending: the first timer
// later than now, or a fixed step on.
uint64_t Kernel::NextRound() const {
  auto later = timers_.upper_bound({nowUs_, UINT64_MAX});
  return later != timers_.end() ? later->first.first : nowUs_ + kPastDueStepUs;
}

void Kernel::Shutdown(uint64_t graceMs, bool judge) {
  ConfirmStarts();  // of the programs whose turn an interruption took away
  for (auto& o : objects_) o->channel.reset();  // each loader ends when its channel closes
  const uint64_t deadline = WallNs() + graceMs * 1000000;
  for (auto& o : objects_) {
    if (o->console) o->console->Finish();
    if (o->state == Object::State::kDead || o->pid <= 0) continue;
    const Ending how = Reap(*o, deadline);
    if (judge && !how.Clean()) {
      Log(o->program.name + ": ended with " + how.Text());
      Fail(*o, {Failure::Kind::kDied, ""});
    }
  }
  EndLeftBehind("run", "the objects");
}

// ---- scheduling -------------------------------------------------------------------------------

void Kernel::ServeTop() {
  const size_t depth = stack_.size() - 1;
  const uint64_t start = WallNs();
  ServePacket(start);
  // The time goes to the invocation that was on top, if it has not ended.
  if (depth < stack_.size()) stack_[depth].busyNs += WallNs() - start;
}

void Kernel::ServePacket(uint64_t startNs) {
  Object* o = ByOid(Top().object);
  QBX_DEMAND(o != nullptr);
  uint64_t waitStart = counters_.Clock();  // the wait for the object is in AwaitPacket
  if (o->channel && !AwaitPacket(*o, startNs)) {
    counters_.Waited(waitStart, o->inKernel);
    NoAnswer(*o);
    return;
  }
  int fd = -1;
  long n = o->channel ? o->channel->Receive(packet_.data(), packet_.size() * 8, &fd) : 0;
  counters_.Waited(waitStart, o->inKernel);
  if (fd != -1) QBX_POSIX_CALL(close(fd));  // objects pass no descriptors to the kernel
  if (n == 0) {
    ChannelEnded(*o);
    return;
  }
  if (n < 0) {
    Refuse(*o, "packet too large");
    AnswerStatus(*o, wire::kTooLarge);
    return;
  }
  Handle(*o, reinterpret_cast<const uint8_t*>(packet_.data()), static_cast<size_t>(n));
  // More follows from the same invocation after a one-way packet that does not end it. Unless it
  // is in the channel already, the kernel lets the object run on to it when the robot shares one
  // CPU, rather than sleep at once and be woken by it.
  wire::PacketHead head{};
  if (static_cast<size_t>(n) >= sizeof head) std::memcpy(&head, packet_.data(), sizeof head);
  if (cpuClaim_.cpu() >= 0 && MoreFollows(head.op) && o->channel && !o->channel->WaitForPacket(0)) {
    sched_yield();
  }
}

// Waits for the next packet of the object on top within what is left of the watchdog's time for
// its invocation. False when the time is up. It waits in slices, so that a signal that ends the
// run is seen within one while an object keeps silent. `startNs` is the wall clock as the kernel
// turned to the object: the clock is read again only once a slice has passed without a packet.
bool Kernel::AwaitPacket(Object& o, uint64_t startNs) {
  constexpr uint64_t kSliceMs = 100;
  const uint64_t budgetNs = uint64_t{boot_.watchdogSeconds} * 1000000000ull;
  uint64_t waitedNs = 0;
  for (;;) {
    CheckInterrupt();
    const uint64_t spentNs = Top().busyNs + waitedNs;
    if (spentNs >= budgetNs) return false;
    const uint64_t leftMs = (budgetNs - spentNs + 999999) / 1000000;
    if (o.channel->WaitForPacket(static_cast<int>(std::min(leftMs, kSliceMs)))) return true;
    waitedNs = WallNs() - startNs;
  }
}

// The object on top gave no answer in time: it is ended, and its death fails its waiters.
void Kernel::NoAnswer(Object& o) {
  StopObject(o, "no answer in " + std::to_string(boot_.watchdogSeconds) + " s");
}

// A packet the object's channel did not take: its process has gone, or it left the channel full
// for the watchdog's time (it reads nothing), and is then ended like one that gives no answer.
void Kernel::SendFailed(Object& o) {
  if (o.state == Object::State::kDead) return;
  if (o.channel && !o.channel->PeerGone()) {
    return StopObject(o, "took no packet in " + std::to_string(boot_.watchdogSeconds) + " s");
  }
  ChannelEnded(o);
}

// The object's channel ended: its process went away, or it broke the channel, which then says how;
// an object that broke it is ended like one that gives no answer, and the log says why.
void Kernel::ChannelEnded(Object& o) {
  std::string fault = o.channel ? o.channel->Fault() : std::string();
  if (!fault.empty()) return StopObject(o, "broke its channel: " + fault);
  Died(o);
}

// Answers go out in the middle of serving a request; a failed one is seen to between two steps.
void Kernel::EndUnreachable() {
  while (!sendFailed_.empty()) {
    const OID oid = sendFailed_.back();
    sendFailed_.pop_back();
    if (Object* o = ByOid(oid)) SendFailed(*o);
  }
}

void Kernel::StopObject(Object& o, const std::string& why) {
  Log(o.program.name + ": " + why);
  o.stopped = true;
  Fail(o, {Failure::Kind::kWasStopped, ""});
  if (o.pid > 0) QBX_POSIX_CALL(kill(o.pid, SIGKILL));
  if (o.inKernel) EndInKernel(o);
  Died(o);
  WatchFromNow();  // the run has moved on: the standstill guard starts afresh
}

void Kernel::Dispatch(Frame frame) {
  Object* o = ByOid(frame.object);
  QBX_DEMAND(o != nullptr);
  const Message& m = frame.message;
  wire::InvokeRecord invoke{};
  invoke.selector = m.selector;
  invoke.size = static_cast<uint32_t>(m.bytes.size());
  invoke.sender = m.sender;
  invoke.answerable = frame.origin == Origin::kCall || frame.origin == Origin::kReceive ||
                      m.hasBox || m.kernelCall != KernelCall::kNone;
  invoke.view = ViewOf(*o);
  if (m.kernelCall != KernelCall::kNone) o->lastLine.clear();
  o->onStack = true;
  NoteInvocation(frame);
  counters_.Invocation(o->inKernel);
  stack_.push_back(std::move(frame));
  const Message& sent = Top().message;
  uint8_t head[sizeof(wire::PacketHead) + sizeof invoke];
  wire::PacketHead h{static_cast<uint32_t>(IsLifeCycle(sent.kernelCall) ? wire::Op::kLifeCycle
                                                                        : wire::Op::kInvoke),
                     static_cast<uint32_t>(sizeof invoke + sent.bytes.size())};
  std::memcpy(head, &h, sizeof h);
  std::memcpy(head + sizeof h, &invoke, sizeof invoke);
  if (!o->channel || !o->channel->Send(head, sizeof head, sent.bytes.data(), sent.bytes.size())) {
    SendFailed(*o);
  }
}

void Kernel::DispatchQueued() {
  if (EndLivelock()) return;
  Message m = std::move(queue_.front());
  queue_.pop_front();
  Object* o = ByOid(m.target);
  if (!o || o->state == Object::State::kDead) {
    FailMessage(m, wire::kDied);
    return;
  }
  Frame f;
  f.object = m.target;
  f.origin = Origin::kQueued;
  f.message = std::move(m);
  Dispatch(std::move(f));
}

void Kernel::FailMessage(const Message& m, int32_t failure) {
  if (m.hasBox) {
    auto it = boxes_.find({m.box.owner, m.box.index});
    if (it != boxes_.end()) {
      it->second.state = Box::State::kFailed;
      it->second.failure = failure;
    }
  }
  if (m.kernelCall != KernelCall::kNone) {
    Object* o = ByOid(m.target);
    Log((o ? o->program.name : "?") + ": " + CallName(m) + " -> no reply");
    if (o && m.kernelCall == KernelCall::kInit) Fail(*o, {Failure::Kind::kFailedInit, ""});
  }
}

// A line of an object's console: kept as the reason of a life-cycle call that fails, and a line by
// which the object says it cannot do its job fails the run.
void Kernel::OnConsoleLine(Object& o, const std::string& line) {
  o.lastLine = EscapeControls(line);  // it may be quoted in the summary
  moves_.OnConsoleLine(o.program.executable, line, nowUs_);
  if (!o.reported && IsFailureLine(line)) {
    o.reported = true;
    Fail(o, {Failure::Kind::kReported, host::Quote(o.lastLine)});
  }
}

// Why a life-cycle call failed, as the object said it: its last line in the call, when that line
// begins with the object's name or its program's ("OVirtualRobot: ...", "kinex_client: ..."),
// without that name. Empty when it said nothing of the kind.
std::string Kernel::ReasonOf(const Object& o) {
  const std::string& line = o.lastLine;
  const std::string& executable = o.program.executable;
  for (const std::string& name : {o.program.name, executable.substr(executable.rfind('/') + 1)}) {
    if (line.size() > name.size() + 2 && line.compare(0, name.size() + 2, name + ": ") == 0) {
      return line.substr(name.size() + 2);
    }
  }
  return "";
}

void Kernel::LogKernelCall(const Frame& f, int32_t failure) {
  Object* o = ByOid(f.object);
  QBX_DEMAND(o != nullptr);
  std::string what = o->program.name + ": " + CallName(f.message) + " -> ";
  bool ok = false;
  if (!f.replied) {
    Log(what + (failure == wire::kDied ? "died" : "no reply"));
  } else if (f.reply.size() >= sizeof(LifeCycleReply)) {
    LifeCycleReply r;
    std::memcpy(&r, f.reply.data(), sizeof r);
    Log(what + "status " + std::to_string(r.status));
    ok = r.status == 0;
  } else {
    Log(what + "short reply of " + std::to_string(f.reply.size()) + " bytes");
  }
  // A failed Stop is how an object says its work was not done whole (the simulated robot: its
  // trace could not be written, or a scenario line failed). A failed Start counts where nothing
  // before explains it: an object whose Init failed fails its Start for the same reason.
  const KernelCall call = f.message.kernelCall;
  const bool counted = call == KernelCall::kInit || call == KernelCall::kStop ||
                       (call == KernelCall::kStart && o->failures.empty());
  if (!ok && counted) {
    const std::string why = ReasonOf(*o);
    Fail(*o, {FailureOf(call), why.empty() ? "" : host::Quote(why)});
  }
}

// Ends the invocation on top. `failure` is what a waiter gets when nobody answered.
void Kernel::EndTop(int32_t failure) {
  Frame f = std::move(stack_.back());
  stack_.pop_back();
  invocationEnded_ = true;
  Object* o = ByOid(f.object);
  QBX_DEMAND(o != nullptr);
  o->onStack = false;
  if (f.origin == Origin::kStartup && o->state == Object::State::kStarting) {
    SetState(*o, Object::State::kReady);
  }
  int32_t status = f.replied ? wire::kOk : failure;
  switch (f.origin) {
    case Origin::kStartup: break;
    case Origin::kQueued:
      if (f.message.hasBox) {
        auto it = boxes_.find({f.message.box.owner, f.message.box.index});
        if (it != boxes_.end()) {
          it->second.state = f.replied ? Box::State::kFilled : Box::State::kFailed;
          it->second.bytes = std::move(f.reply);
          it->second.failure = failure;
        }
      }
      if (f.message.kernelCall != KernelCall::kNone) LogKernelCall(f, failure);
      break;
    case Origin::kCall:
    case Origin::kReceive: {
      if (f.origin == Origin::kReceive) boxes_.erase({f.message.box.owner, f.message.box.index});
      Object* waiter = ByOid(Top().object);
      QBX_DEMAND(waiter != nullptr);
      wire::ResultRecord r{};
      r.status = status;
      size_t n = status == wire::kOk ? std::min<size_t>(f.reply.size(), f.capacity) : 0;
      r.size = static_cast<uint32_t>(n);
      Answer(*waiter, r, f.reply.data(), n);
      break;
    }
  }
}

void Kernel::Died(Object& o) {
  if (o.state == Object::State::kDead) return;
  SetState(o, Object::State::kDead);
  if (o.inKernel) NoteInKernelEnd(o);
  o.channel.reset();
  if (!o.stopped) Fail(o, {Failure::Kind::kDied, ""});
  moves_.OnDeath(o.program.name, o.program.executable, nowUs_);
  if (o.console) o.console->Finish();
  const bool process = o.pid > 0;
  Log(o.program.name + ": died (" + Reap(o, WallNs() + kDeathGraceMs * 1000000).Text() + ")");
  if (process) EndLeftBehind(o.program.name, "it");
  if (!stack_.empty() && Top().object == o.oid) EndTop(wire::kDied);
  // Its queued messages can never be served; their waiters learn it now.
  for (auto it = queue_.begin(); it != queue_.end();) {
    if (it->target == o.oid) {
      FailMessage(*it, wire::kDied);
      it = queue_.erase(it);
    } else {
      ++it;
    }
  }
  for (auto it = timers_.begin(); it != timers_.end();) {
    it = it->second.object == o.oid ? timers_.erase(it) : std::next(it);
  }
  for (auto it = boxes_.begin(); it != boxes_.end();) {
    it = it->first.first == o.oid ? boxes_.erase(it) : std::next(it);
  }
  CleanUpAfter(o);
}

// A death is cleaned up like a destroy: the kernel itself asks the service manager to drop the
// dead object's registrations and connections, so that no subject waits for it any more.
void Kernel::CleanUpAfter(const Object& o) {
  Object* sm = ByName("OServiceManager");
  if (!sm || sm == &o || sm->state != Object::State::kReady) return;
  if (!sm->selectors.count(kServiceManagerCleanUpSelector)) return;
  Message m;
  m.target = sm->oid;
  m.selector = kServiceManagerCleanUpSelector;
  OCleanUpServiceEntriesRequest request;
  request.oid = o.oid;
  m.bytes = Bytes(&request, sizeof request);
  m.kernelCall = KernelCall::kCleanUp;
  m.cleanUpOf = o.oid;
  queue_.push_back(std::move(m));
}

}  // namespace host::kernel
