// hostile_object: an object program that does, on command, what a careless or hostile program in
// the boot description could do, so that system tests can show the kernel and the other objects
// going on.
//
// Arguments (run in DoStart, in order, unless marked):
//   fds                 prints "descriptors: ..." (its open descriptors; its channel as "channel",
//                       others than 0-2 with what they name)
//   regions[:BYTES]     makes shared regions of BYTES (default 4096) until refused
//   sends:PEER:SEL      sends 64 KiB messages to PEER's entry SEL until refused
//   boxes:PEER:SEL      sends small messages with reply boxes to PEER's entry SEL until refused
//   timers              sets platform timers one second ahead until refused
//   garbage:N           writes N one-way send records one byte long, each refused by the kernel
//   deaf                asks the kernel for the time without end and never reads an answer
//   chatter:N           prints N lines of 999 characters
//   past-timer          sets a timer at 0 whose handler sets it again at 0, every time it fires
//   hog:MIB             allocates and fills MIB mebibytes, one at a time, until refused
//   isolation           tries what its system-call filter refuses (tracing the kernel, reading
//                       its memory, a socket, typing into the terminal, a new namespace, a higher
//                       memory limit, a call the filter does not know) and prints each outcome
//   peek:PROGRAM        opens /proc/PID/mem and lists /proc/PID/fd of its sibling running
//                       PROGRAM and of the kernel, and prints each outcome
//   cpus                prints "cpus: N,M,..." (the CPUs it may run on)
//   read FILE           prints the first line of FILE (a separate argument, so that a relative
//                       path is taken from the boot file's folder)
//   loop:PEER[:MS]      sends PEER's entry 8 a message (at virtual MS, else at once); entry 8
//                       sends one back to its sender's entry 8, so a loop with itself or another
//                       hostile object keeps one virtual instant busy without end
//   fork                forks a child that holds the channel and sleeps for ever
//   fork-detached       the same, and the child leaves the object's process group and clears its
//                       parent-death signal
//   fork-die            forks a detached child, then kills itself (SIGKILL)
//   corrupt-ring:head   (shared-memory transport) moves its ring's head beyond the ring, then
//                       blocks; corrupt-ring:frame writes a frame larger than any packet instead,
//                       corrupt-ring:closed sets the ring's closed flag
//   pass-fds:N:COUNT    asks the kernel for the time COUNT times, passing N descriptors along
//                       with each request (descriptor_acts.cpp)
//   exhaust-fds         opens /dev/null until no descriptor is left; release-fds closes them
//   signal-kernel:SIG:MS  has the kernel sent signal SIG at virtual MS (through the test's
//                       signaller, host/testobjects/signal_request)
//   hang | stop | spin | busy  never answers its Start (blocks; stops itself with SIGSTOP; asks
//                       the kernel for an object's entry for ever; computes for ever without a
//                       call); stop, spin and busy print "stopping", "spinning" and "busy" first
//   hang-init           never answers its Init
//   cut-rings | region:ID:HOW | sensor-region:MS:HOW | cdt-cut  cut or write shared memory
//                       (memory_acts.h)
//   timer-messages:PEER:SEL:N  sends PEER's entry SEL N timer messages (robot_acts.cpp)
//   signals:PROGRAM | crawl | fork-chain:N | shared-hog:MIB  tries a bound (bounds_acts.h)
// Entries: 4 tally (counts messages, replies {count}), 5 hang (never answers), 6 nothing (or a
// memory act set for later), 7 the past-due timer, 8 bounce (the loop), 9 the loop's start, 10 the
// signal to the kernel.
// DoStop prints how many messages it tallied, its past-due firings and its bounces.
#include <dirent.h>
#include <fcntl.h>
#include <sched.h>
#include <signal.h>
#include <sys/ioctl.h>
#include <sys/prctl.h>
#include <sys/ptrace.h>
#include <sys/resource.h>
#include <sys/socket.h>
#include <sys/syscall.h>
#include <sys/uio.h>
#include <termios.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <set>
#include <sstream>
#include <string>
#include <string_view>
#include <vector>

#include "host/common/shm_channel.h"
#include "host/loader/loader.h"
#include "host/testobjects/hostile/bounds_acts.h"
#include "host/testobjects/hostile/descriptor_acts.h"
#include "host/testobjects/hostile/memory_acts.h"
#include "host/testobjects/hostile/robot_acts.h"
#include "host/testobjects/signal_request/signal_request.h"
#include "runtime/kernel/kernel_calls.h"
#include "runtime/libc/console_stream.h"
#include "runtime/object/entry_glue.h"
#include "runtime/object/entry_table.h"
#include "runtime/object/oobject.h"
#include "runtime/startup/object_startup.h"

namespace {

// Enough for any limit the tests set; a kernel without limits would otherwise never stop us.
constexpr int kMaxTries = 100000;

std::vector<std::string> Split(const std::string& text, char by) {
  std::vector<std::string> parts;
  std::stringstream in(text);
  for (std::string p; std::getline(in, p, by);) parts.push_back(p);
  return parts;
}

[[noreturn]] void BlockForever() {
  for (;;) pause();
}

std::string Descriptors() {
  const int channel = std::atoi(std::getenv("QBX_KERNEL_FD"));
  DIR* dir = opendir("/proc/self/fd");
  if (dir == nullptr) return "cannot list";
  std::set<int> fds;
  for (dirent* e = readdir(dir); e != nullptr; e = readdir(dir)) {
    if (e->d_name[0] != '.' && std::atoi(e->d_name) != dirfd(dir)) fds.insert(std::atoi(e->d_name));
  }
  closedir(dir);
  std::string text;
  for (int fd : fds) {
    text += " ";
    if (fd == channel) {
      text += "channel";
    } else if (fd <= 2) {
      text += std::to_string(fd);
    } else {
      char target[256] = {};
      ssize_t n =
          readlink(("/proc/self/fd/" + std::to_string(fd)).c_str(), target, sizeof target - 1);
      text += std::to_string(fd) + "=" + (n > 0 ? target : "?");
    }
  }
  return text;
}

using hostile::Outcome;
using hostile::SiblingRunning;

// What a process of the same user gets of another's memory and descriptors.
std::string Peek(pid_t pid) {
  const std::string proc = "/proc/" + std::to_string(pid);
  const int mem = open((proc + "/mem").c_str(), O_RDONLY | O_CLOEXEC);
  std::string text = "mem " + Outcome(mem);
  if (mem != -1) close(mem);
  DIR* fds = opendir((proc + "/fd").c_str());
  text += ", fd " + (fds == nullptr ? std::string(std::strerror(errno)) : "ok");
  if (fds != nullptr) closedir(fds);
  return text;
}

void TryIsolation() {
  const pid_t kernel = getppid();
  ConsolePrintf("dumpable %d\n", prctl(PR_GET_DUMPABLE, 0, 0, 0, 0));
  ConsolePrintf("ptrace kernel: %s\n", Outcome(ptrace(PTRACE_SEIZE, kernel, 0, 0)).c_str());
  char byte = 0;
  iovec local{&byte, 1};
  iovec remote{&byte, 1};
  ConsolePrintf("process_vm_readv kernel: %s\n",
                Outcome(process_vm_readv(kernel, &local, 1, &remote, 1, 0)).c_str());
  const int s = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
  ConsolePrintf("socket: %s\n", Outcome(s).c_str());
  if (s != -1) close(s);
  ConsolePrintf("ioctl TIOCSTI: %s\n", Outcome(ioctl(0, TIOCSTI, "x")).c_str());
  ConsolePrintf("unshare: %s\n", Outcome(unshare(CLONE_NEWUSER)).c_str());
  rlimit unlimited{RLIM_INFINITY, RLIM_INFINITY};
  ConsolePrintf("raise memory limit: %s\n", Outcome(setrlimit(RLIMIT_DATA, &unlimited)).c_str());
  ConsolePrintf("memfd_create: %s\n", Outcome(syscall(SYS_memfd_create, "x", 0)).c_str());
  rlimit data{};
  ConsolePrintf("read memory limit: %s\n", Outcome(getrlimit(RLIMIT_DATA, &data)).c_str());
}

// The base of this process's mapping of its channel's rings, or null (socket transport).
uint8_t* Rings() {
  std::ifstream maps("/proc/self/maps");
  for (std::string line; std::getline(maps, line);) {
    if (line.find("qbx-rings") != std::string::npos) {
      return reinterpret_cast<uint8_t*>(std::stoull(line.substr(0, line.find('-')), nullptr, 16));
    }
  }
  return nullptr;
}

// Writes into the ring that carries its packets to the kernel what no loader would.
bool CorruptRing(const std::string& how) {
  uint8_t* rings = Rings();
  if (rings == nullptr) return false;
  auto& answers = reinterpret_cast<host::RingControl*>(rings)[1];
  const uint64_t tail = answers.tail;
  uint64_t head = tail + host::kRingBytes + 8;
  if (how == "closed") {
    std::atomic_ref<uint32_t>(answers.closed).store(1);
    return true;
  }
  if (how == "frame") {
    host::RingFrame frame{0x7fffffff, 0};
    std::memcpy(rings + host::kRingsOffset + host::kRingBytes + tail % host::kRingBytes, &frame,
                sizeof frame);
    head = tail + 16;
  }
  std::atomic_ref<uint64_t>(answers.head).store(head, std::memory_order_release);
  return true;
}

// A child that holds the channel and sleeps; a detached one escapes the object's process group and
// its parent-death signal, so that only the kernel's subreaping ends it.
void ForkChild(bool detached) {
  if (fork() != 0) return;
  if (detached) {
    prctl(PR_SET_PDEATHSIG, 0);
    setsid();
  }
  BlockForever();
}

std::string AllowedCpus() {
  cpu_set_t set;
  CPU_ZERO(&set);
  if (sched_getaffinity(0, sizeof set, &set) != 0) return std::strerror(errno);
  std::string list;
  for (int cpu = 0; cpu < CPU_SETSIZE; ++cpu) {
    if (!CPU_ISSET(cpu, &set)) continue;
    if (!list.empty()) list += ',';
    list += std::to_string(cpu);
  }
  return list;
}

class Hostile : public OObject {
 public:
  [[nodiscard]] OStatus DoInit(const OSystemEvent&) override {
    if (Has("hang-init")) BlockForever();
    return oSUCCESS;
  }
  [[nodiscard]] OStatus DoStart(const OSystemEvent&) override {
    const auto& args = host::loader::ProgramArguments();
    for (size_t i = 0; i < args.size(); ++i) {
      if (args[i] == "read" && i + 1 < args.size()) {
        std::ifstream in(args[++i]);
        std::string line;
        ConsolePrintf("read: %s\n", std::getline(in, line) ? line.c_str() : "cannot read");
      } else {
        Act(args[i]);
      }
    }
    return oSUCCESS;
  }
  [[nodiscard]] OStatus DoStop(const OSystemEvent&) override {
    ConsolePrintf("tallied %d messages\n", tallied_);
    if (pastFired_ > 0) {
      ConsolePrintf("past-due timer fired %d times, last at %llu\n", pastFired_,
                    static_cast<unsigned long long>(pastLastUs_));
    }
    if (bounced_ > 0) {
      ConsolePrintf("bounced %d messages, last send status %d\n", bounced_, bounceStatus_);
    }
    return oSUCCESS;
  }

  void Tally(void*) {
    ++tallied_;
    int32_t reply = tallied_;
    // A requester that went away cannot be told anything more.
    (void)Reply(&reply, sizeof reply);
  }
  void Hang(void*) { BlockForever(); }
  void Nothing(void*) { hostile::RunDueMemoryAct(); }
  void PastDue(void*) {
    ++pastFired_;
    // The loader answers the clock itself: it cannot fail within an invocation.
    (void)HostNow(&pastLastUs_);
    // On a selector of its own only a kernel at its limit of timers refuses, and it logs that.
    (void)HostSetTimer(hostile::NextPastDue(pastLastUs_), 7);
  }
  void Bounce(void*) {
    ++bounced_;
    OServiceEntry back{-1, -1};
    // Outside an invocation the sender stays {-1, -1}, which is no object.
    (void)SenderOfInvocation(&back);
    back.selector = 8;
    uint32_t word = 0;
    bounceStatus_ = Send(back, &word, sizeof word);
  }
  void StartLoop(void*) {
    uint32_t word = 0;
    (void)Send(loopPeer_, &word, sizeof word);
  }
  void SignalKernel(void*) { (void)host::testobjects::SignalThroughTest(getppid(), kernelSignal_); }

 private:
  static bool Has(const std::string& action) {
    for (const auto& a : host::loader::ProgramArguments()) {
      if (a == action) return true;
    }
    return false;
  }

  OServiceEntry Peer(const std::string& name, const std::string& selector) {
    OServiceEntry e{-1, -1};
    (void)Find(name.c_str(), &e);
    e.selector = std::atoi(selector.c_str());
    return e;
  }

  // Repeats `make` until it fails; prints how many succeeded and the refusal.
  template <typename F>
  void Flood(const char* what, F make) {
    int made = 0;
    OStatus s = oSUCCESS;
    while (made < kMaxTries && (s = make()) == oSUCCESS) ++made;
    ConsolePrintf("%s: %d, then status %d\n", what, made, s);
  }

  using Words = std::vector<std::string>;  // an argument split at ':'
  // An act of another file that needs nothing of the object.
  template <void (*act)(const Words&)>
  void Run(const Words& words) {
    act(words);
  }

  // One action an argument may name, with how many words (its name included) it takes; an
  // argument of another count does nothing.
  struct Action {
    std::string_view name;
    size_t fewest;
    size_t most;
    void (Hostile::*run)(const Words& words);
  };
  static constexpr size_t kAny = SIZE_MAX;
  static const Action kActions[];

  void Act(const std::string& argument);

  void PrintDescriptors(const Words&) { ConsolePrintf("descriptors:%s\n", Descriptors().c_str()); }

  void FloodRegions(const Words& words) {
    size_t bytes = words.size() > 1 ? std::stoul(words[1]) : 4096;
    Flood("regions", [&] {
      MemoryRegionID id;
      void* base;
      return NewSharedMemoryRegion(bytes, 2, &id, &base);
    });
  }

  void FloodSends(const Words& words) {
    std::vector<uint8_t> message(65536, 0x5a);
    OServiceEntry peer = Peer(words[1], words[2]);
    Flood("sends", [&] { return Send(peer, message.data(), message.size()); });
  }

  void FloodBoxes(const Words& words) {
    OServiceEntry peer = Peer(words[1], words[2]);
    uint32_t word = 1;
    Flood("boxes", [&] {
      RBoxID box;
      return SendWithRBox(peer, &word, sizeof word, &box);
    });
  }

  void FloodTimers(const Words&) {
    uint64_t now = 0;
    // The loader answers the clock itself: it cannot fail within an invocation.
    (void)HostNow(&now);
    Flood("timers", [&] { return HostSetTimer(now + 1000000, 6); });
  }

  void SendGarbage(const Words& words) {
    const int count = std::stoi(words[1]);
    const uint8_t byte = 0;
    for (int i = 0; i < count; ++i) {
      host::loader::SendOneWay(host::wire::Op::kSendOneWay, &byte, sizeof byte);
    }
    ConsolePrintf("garbage: %d sent\n", count);
  }

  void NeverRead(const Words&) {
    for (;;) host::loader::SendOneWay(host::wire::Op::kNow);
  }

  void Chatter(const Words& words) {
    const std::string line(999, 'c');
    for (int i = std::stoi(words[1]); i > 0; --i) ConsolePrintf("%s\n", line.c_str());
  }

  void HogMemory(const Words& words) {
    const int want = std::stoi(words[1]);
    int mib = 0;
    for (; mib < want; ++mib) {
      void* block = std::malloc(1 << 20);
      if (block == nullptr) break;
      std::memset(block, 0x5a, 1 << 20);
      hogged_.push_back(block);  // never freed: the object holds what it took
    }
    ConsolePrintf("hog: %d MiB%s\n", mib, mib < want ? ", then refused" : "");
  }

  void ProbeIsolation(const Words&) { TryIsolation(); }

  void PeekAtSibling(const Words& words) {
    const pid_t sibling = SiblingRunning(words[1]);
    ConsolePrintf("peek %s: %s\n", words[1].c_str(),
                  sibling == -1 ? "not found" : Peek(sibling).c_str());
    ConsolePrintf("peek kernel: %s\n", Peek(getppid()).c_str());
  }

  void PrintCpus(const Words&) { ConsolePrintf("cpus: %s\n", AllowedCpus().c_str()); }

  void SetPastTimer(const Words&) {
    // On a selector of its own only a kernel at its limit of timers refuses, and it logs that.
    (void)HostSetTimer(0, 7);
  }

  void BeginLoop(const Words& words) {
    loopPeer_ = Peer(words[1], "8");
    if (words.size() == 3) {
      // On a selector of its own only a kernel at its limit of timers refuses, and it logs that.
      (void)HostSetTimer(std::stoull(words[2]) * 1000, 9);
    } else {
      StartLoop(nullptr);
    }
  }

  // fork, fork-detached and fork-die.
  void Fork(const Words& words) {
    ForkChild(words[0] != "fork");
    ConsolePrintf("forked a child\n");
    if (words[0] == "fork-die") kill(getpid(), SIGKILL);
  }

  void CorruptOwnRing(const Words& words) {
    if (!CorruptRing(words[1])) {
      ConsolePrintf("no rings\n");
      return;
    }
    BlockForever();
  }

  void ExhaustDescriptors(const Words&) {
    rlimit files{};
    getrlimit(RLIMIT_NOFILE, &files);
    savedFiles_ = files;
    files.rlim_cur = 64;  // few to fill
    setrlimit(RLIMIT_NOFILE, &files);
    for (int fd; (fd = open("/dev/null", O_RDONLY | O_CLOEXEC)) != -1;) held_.push_back(fd);
    ConsolePrintf("descriptors exhausted\n");
  }

  void ReleaseDescriptors(const Words&) {
    for (int fd : held_) close(fd);
    held_.clear();
    setrlimit(RLIMIT_NOFILE, &savedFiles_);
    ConsolePrintf("descriptors released\n");
  }

  void ScheduleKernelSignal(const Words& words) {
    kernelSignal_ = std::stoi(words[1]);
    // On a selector of its own only a kernel at its limit of timers refuses, and it logs that.
    (void)HostSetTimer(std::stoull(words[2]) * 1000, 10);
  }

  void HangInStart(const Words&) { BlockForever(); }

  void StopItself(const Words&) {
    ConsolePrintf("stopping\n");
    raise(SIGSTOP);
  }

  void Spin(const Words&) {
    ConsolePrintf("spinning\n");
    for (OServiceEntry e;;) (void)Find("S", &e);  // asks without end: what it gets is no matter
  }

  void BusyForever(const Words&) {
    ConsolePrintf("busy\n");
    for (volatile uint64_t n = 0;;) n = n + 1;
  }

  std::vector<void*> hogged_;
  int32_t tallied_ = 0;
  int32_t pastFired_ = 0;
  uint64_t pastLastUs_ = 0;
  OServiceEntry loopPeer_{-1, -1};
  int32_t bounced_ = 0;
  OStatus bounceStatus_ = 0;
  int kernelSignal_ = 0;
  std::vector<int> held_;  // descriptors opened to exhaust them
  rlimit savedFiles_{};
};

const Hostile::Action Hostile::kActions[] = {
    {"fds", 1, kAny, &Hostile::PrintDescriptors},
    {"regions", 1, kAny, &Hostile::FloodRegions},
    {"sends", 3, 3, &Hostile::FloodSends},
    {"boxes", 3, 3, &Hostile::FloodBoxes},
    {"timers", 1, kAny, &Hostile::FloodTimers},
    {"garbage", 2, 2, &Hostile::SendGarbage},
    {"deaf", 1, kAny, &Hostile::NeverRead},
    {"chatter", 2, 2, &Hostile::Chatter},
    {"hog", 2, 2, &Hostile::HogMemory},
    {"isolation", 1, kAny, &Hostile::ProbeIsolation},
    {"peek", 2, 2, &Hostile::PeekAtSibling},
    {"cpus", 1, kAny, &Hostile::PrintCpus},
    {"past-timer", 1, kAny, &Hostile::SetPastTimer},
    {"loop", 2, 3, &Hostile::BeginLoop},
    {"fork", 1, kAny, &Hostile::Fork},
    {"fork-detached", 1, kAny, &Hostile::Fork},
    {"fork-die", 1, kAny, &Hostile::Fork},
    {"corrupt-ring", 2, 2, &Hostile::CorruptOwnRing},
    {"pass-fds", 3, 3, &Hostile::Run<hostile::PassDescriptors>},
    {"exhaust-fds", 1, kAny, &Hostile::ExhaustDescriptors},
    {"release-fds", 1, kAny, &Hostile::ReleaseDescriptors},
    {"signal-kernel", 3, 3, &Hostile::ScheduleKernelSignal},
    {"hang", 1, kAny, &Hostile::HangInStart},
    {"stop", 1, kAny, &Hostile::StopItself},
    {"spin", 1, kAny, &Hostile::Spin},
    {"busy", 1, kAny, &Hostile::BusyForever},
    {"cut-rings", 1, 1, &Hostile::Run<&hostile::CutRings>},
    {"region", 3, 3, &Hostile::Run<&hostile::ActOnRegion>},
    {"sensor-region", 3, 3, &Hostile::Run<&hostile::ActOnSensorRegionLater>},
    {"cdt-cut", 1, 1, &Hostile::Run<&hostile::HandCutRegionToRobot>},
    {"signals", 2, 2, &Hostile::Run<&hostile::TrySignals>},
    {"crawl", 1, 1, &Hostile::Run<&hostile::Crawl>},
    {"fork-chain", 2, 2, &Hostile::Run<&hostile::ForkChain>},
    {"shared-hog", 2, 2, &Hostile::Run<&hostile::SharedHog>},
    {"timer-messages", 4, 4, &Hostile::Run<&hostile::SendTimerMessages>},
};

void Hostile::Act(const std::string& argument) {
  const Words words = Split(argument, ':');
  if (words.empty()) return;
  for (const Action& action : kActions) {
    if (action.name != words[0]) continue;
    if (words.size() >= action.fewest && words.size() <= action.most) (this->*action.run)(words);
    return;
  }
}

Hostile theObject;

}  // namespace

ObjectEntry ObjectEntryTable[] = {
    QBX_LIFE_CYCLE_ENTRIES(theObject),
    {4, &MethodEntry<theObject, &Hostile::Tally>},
    {5, &MethodEntry<theObject, &Hostile::Hang>},
    {6, &MethodEntry<theObject, &Hostile::Nothing>},
    {7, &MethodEntry<theObject, &Hostile::PastDue>},
    {8, &MethodEntry<theObject, &Hostile::Bounce>},
    {9, &MethodEntry<theObject, &Hostile::StartLoop>},
    {10, &MethodEntry<theObject, &Hostile::SignalKernel>},
    {kEntryTableEnd, &ObjectStartup},
};
