// zelko_testobject: a small object program for the kernel's system tests and benchmarks.
//
// Entries (messages are 32-bit words; word 0 counts the words that follow):
//   4 echo       replies words 1..n
//   5 short      replies the single word 0x11111111
//   6 silent     prints "silent" and answers nothing
//   7 abort      aborts from a nested function; later messages are still served
//   8 crash      the process dies (C library abort)
//   9 count      prints "count N from oid X" (X = the kernel's sender) and replies {2, N}
//  10 timer      prints the virtual time of a platform timer
//  11 attach     word 1 = region id: attaches it twice, prints the first word and whether the
//                bases match
//  12 empty      nothing at all (for benchmarks)
//  13 relay      words {3, oid, selector, value}: calls {oid, selector} with {1, value} first,
//                then replies {status of that call, first word of its reply}
//  14 kill       kills the kernel (its parent process) with SIGKILL through the test's signaller
//                (host/testobjects/signal_request), for tests of what the other objects leave
//                behind when the kernel dies
// Arguments: --init-status N and --start-status N (what DoInit and DoStart return), then actions
// run in DoStart:
//   call:PEER:SEL[:w,...]  send:PEER:SEL[:w,...]  rbox:PEER:SEL[:w,...]  timer:US[:SEL] (SEL 10)
//   share:PEER  (makes a region, allows any object, sends its id to PEER's entry 11)
//   private:PEER  (the same without allowing)     read-console     bad:KIND
//   kill-kernel:US  (a platform timer on entry 14: the kernel dies at virtual time US)
#include <signal.h>
#include <unistd.h>

#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <sstream>
#include <string>
#include <vector>

#include "host/common/wire.h"
#include "host/loader/loader.h"
#include "host/testobjects/signal_request/signal_request.h"
#include "runtime/kernel/kernel_calls.h"
#include "runtime/libc/console_stream.h"
#include "runtime/object/entry_glue.h"
#include "runtime/object/entry_table.h"
#include "runtime/object/library_static.h"
#include "runtime/object/oobject.h"
#include "runtime/startup/console_line.h"
#include "runtime/startup/object_startup.h"
#include "runtime/startup/rtsys_exit.h"

namespace {

// Shows that library statics are built after the loader and before the object instance.
struct LibraryProbe {
  LibraryProbe() { ConsolePrintf("library static ready\n"); }
};
QBX_LIBRARY_STATIC LibraryProbe probe;

std::vector<std::string> Split(const std::string& text, char by) {
  std::vector<std::string> parts;
  std::stringstream in(text);
  for (std::string p; std::getline(in, p, by);) parts.push_back(p);
  return parts;
}

std::vector<uint32_t> Words(const std::vector<std::string>& parts, size_t from) {
  std::vector<uint32_t> words{0};
  if (parts.size() > from) {
    for (auto& w : Split(parts[from], ','))
      words.push_back(static_cast<uint32_t>(std::stoul(w, nullptr, 0)));
  }
  words[0] = static_cast<uint32_t>(words.size() - 1);
  return words;
}

class TestObject : public OObject {
 public:
  TestObject() { ConsolePrintf("constructed as oid %d\n", myOID_); }

  [[nodiscard]] OStatus DoInit(const OSystemEvent& event) override {
    ConsolePrintf("DoInit reason %lu\n", event.Reason());
    return StatusArgument("--init-status");
  }
  [[nodiscard]] OStatus DoStart(const OSystemEvent&) override {
    ConsolePrintf("DoStart\n");
    for (const auto& a : host::loader::ProgramArguments()) {
      if (a.rfind("--", 0) != 0 && !std::isdigit(static_cast<unsigned char>(a[0]))) Act(a);
    }
    return StatusArgument("--start-status");
  }
  [[nodiscard]] OStatus DoStop(const OSystemEvent&) override {
    ConsolePrintf("DoStop\n");
    return oSUCCESS;
  }
  [[nodiscard]] OStatus DoDestroy(const OSystemEvent&) override {
    ConsolePrintf("DoDestroy\n");
    return 3;
  }

  // The number after `option` among the arguments; 0 without it.
  [[nodiscard]] static OStatus StatusArgument(const char* option) {
    const auto& args = host::loader::ProgramArguments();
    for (size_t i = 0; i + 1 < args.size(); ++i) {
      if (args[i] == option) return std::atoi(args[i + 1].c_str());
    }
    return oSUCCESS;
  }

  void Echo(void* message) {
    uint32_t n = static_cast<uint32_t>(MessageWord(message, 0));
    // A requester that went away cannot be told anything more.
    (void)Reply(static_cast<uint8_t*>(message) + 4, 4 * n);
  }
  void Short(void*) {
    uint32_t word = 0x11111111;
    // A requester that went away cannot be told anything more.
    (void)Reply(&word, sizeof word);
  }
  void Silent(void*) { ConsolePrintf("silent\n"); }
  void Abort(void*) {
    Deep(3);
    ConsolePrintf("not reached\n");
  }
  void Crash(void*) { std::abort(); }
  void Count(void*) {
    OServiceEntry sender;
    // Outside an invocation the sender stays {-1, -1}, which is no object.
    (void)SenderOfInvocation(&sender);
    ++count_;
    ConsolePrintf("count %d from oid %d\n", count_, sender.oid);
    int32_t reply[2] = {2, count_};
    // A requester that went away cannot be told anything more.
    (void)Reply(reply, sizeof reply);
  }
  void Timer(void* message) {
    TimerMessage t;
    std::memcpy(&t, message, sizeof t);
    uint64_t now = 0;
    // The loader answers the clock itself: it cannot fail within an invocation.
    (void)HostNow(&now);
    ConsolePrintf("timer %llu now %llu\n", static_cast<unsigned long long>(t.timeUs),
                  static_cast<unsigned long long>(now));
  }
  void Attach(void* message) {
    MemoryRegionID id = MessageWord(message, 1);
    void* first = nullptr;
    void* second = nullptr;
    OStatus s1 = AttachMemoryRegion(id, 1, &first);
    OStatus s2 = AttachMemoryRegion(id, 2, &second);
    if (s1 != oSUCCESS) {
      ConsolePrintf("attach %d -> status %d\n", id, s1);
      return;
    }
    uint32_t word;
    std::memcpy(&word, first, sizeof word);
    ConsolePrintf("attach %d -> status %d %d word %08x same base %d\n", id, s1, s2, word,
                  first == second);
    // Once for each attach; what the test reads is the line above.
    (void)DetachMemoryRegion(id);
    (void)DetachMemoryRegion(id);
  }
  void Empty(void*) {}
  void KillKernel(void*) { (void)host::testobjects::SignalThroughTest(getppid(), SIGKILL); }
  void Relay(void* message) {
    uint32_t request[2] = {1, static_cast<uint32_t>(MessageWord(message, 3))};
    uint32_t inner = 0xeeeeeeee;
    OStatus s = Call({MessageWord(message, 1), MessageWord(message, 2)}, request, sizeof request,
                     &inner, sizeof inner);
    uint32_t reply[2] = {static_cast<uint32_t>(s), inner};
    // A requester that went away cannot be told anything more.
    (void)Reply(reply, sizeof reply);
  }

 private:
  // A few frames deep, so that ending the invocation must unwind more than the entry function.
  static void Deepest() { rtsys_abort(); }
  void Deep(int level) {
    std::vector<int> frame(static_cast<size_t>(level) + 1, level);
    void (*next)() = &Deepest;
    for (int i = level; i > 0; --i) frame.push_back(i);  // keep frames alive across the jump
    next();
    ConsolePrintf("not reached %zu\n", frame.size());
  }

  // PEER is an object's name, or its OID in digits (which stays valid after its death).
  OServiceEntry Peer(const std::string& name, const std::string& selector) {
    OServiceEntry e{-1, -1};
    if (!name.empty() && std::isdigit(static_cast<unsigned char>(name[0]))) {
      e.oid = std::atoi(name.c_str());
    } else if (Find(name.c_str(), &e) != oSUCCESS) {
      ConsolePrintf("find %s failed\n", name.c_str());
    }
    e.selector = std::atoi(selector.c_str());
    return e;
  }

  void Act(const std::string& action) {
    auto p = Split(action, ':');
    const std::string& kind = p[0];
    if ((kind == "call" || kind == "send" || kind == "rbox") && p.size() >= 3) {
      OServiceEntry target = Peer(p[1], p[2]);
      auto words = Words(p, 3);
      uint32_t reply[4] = {0xeeeeeeee, 0xeeeeeeee, 0xeeeeeeee, 0xeeeeeeee};
      OStatus s;
      uint32_t received = 0;
      if (kind == "call") {
        s = Call(target, words.data(), 4 * words.size(), reply, sizeof reply);
      } else if (kind == "send") {
        s = Send(target, words.data(), 4 * words.size());
      } else {
        RBoxID box;
        s = SendWithRBox(target, words.data(), 4 * words.size(), &box);
        if (s == oSUCCESS) s = Receive(box, reply, sizeof reply, &received, nullptr);
      }
      ConsolePrintf("%s -> status %d reply %08x %08x %08x %08x\n", action.c_str(), s, reply[0],
                    reply[1], reply[2], reply[3]);
    } else if ((kind == "timer" && (p.size() == 2 || p.size() == 3)) ||
               (kind == "kill-kernel" && p.size() == 2)) {
      int32_t selector = kind == "kill-kernel" ? 14 : p.size() == 3 ? std::stoi(p[2]) : 10;
      OStatus s = HostSetTimer(std::stoull(p[1]), selector);
      ConsolePrintf("%s -> status %d\n", action.c_str(), s);
    } else if ((kind == "share" || kind == "private") && p.size() == 2) {
      MemoryRegionID id = 0;
      void* base = nullptr;
      OStatus s = NewSharedMemoryRegion(8192, 2, &id, &base);
      if (s == oSUCCESS) {
        uint32_t word = 0xcafe0000u + static_cast<uint32_t>(id);
        std::memcpy(base, &word, sizeof word);
        if (kind == "share") s = AllowToAttachMemoryRegion(id, 1, 0, 0);
      }
      ConsolePrintf("%s -> region %d status %d\n", action.c_str(), id, s);
      uint32_t message[2] = {1, static_cast<uint32_t>(id)};
      (void)Send(Peer(p[1], "11"), message, sizeof message);
    } else if (kind == "read-console") {
      std::string text;
      char c;
      while (TheConsoleLine().ReadChar(&c) == 1) text.push_back(c == '\n' ? '|' : c);
      ConsolePrintf("console input '%s'\n", text.c_str());
    } else if (kind == "bad" && p.size() == 2) {
      Bad(p[1]);
    } else {
      ConsolePrintf("unknown action %s\n", action.c_str());
    }
  }

  // Requests no well-behaved loader sends: the kernel must refuse them and keep going.
  void Bad(const std::string& kind) {
    if (kind == "console") {
      // Declares 100 bytes of text but carries 5.
      host::wire::ConsoleRecord record{0, 100};
      auto r =
          host::loader::Transact(host::wire::Op::kConsoleWrite, &record, sizeof record, "hello", 5);
      ConsolePrintf("bad console -> %d\n", r.status);
    } else if (kind == "size") {
      host::wire::MessageRecord record{{myOID_, 4}, 64, 8};
      auto r = host::loader::Transact(host::wire::Op::kCall, &record, sizeof record, "abcd", 4);
      ConsolePrintf("bad size -> %d\n", r.status);
    } else if (kind == "region") {
      void* base = nullptr;
      ConsolePrintf("bad region -> %d\n", AttachMemoryRegion(9999, 1, &base));
      ConsolePrintf("bad region delete -> %d\n", DeleteSharedMemoryRegion(0));
      ConsolePrintf("bad attach flags -> %d\n", AttachMemoryRegion(1, 3, &base));
    } else if (kind == "lifecycle") {
      uint32_t words[3] = {0, 0, 0};
      OServiceEntry self{myOID_, 3};
      ConsolePrintf("destroy sent by an object -> %d\n", Send(self, words, sizeof words));
    } else if (kind == "selector") {
      uint32_t word = 0;
      ConsolePrintf("unregistered selector -> %d\n", Send({myOID_, 99}, &word, sizeof word));
      ConsolePrintf("unknown object -> %d\n", Send({77, 4}, &word, sizeof word));
    } else if (kind == "too-large") {
      std::vector<uint8_t> big(65537, 0);
      ConsolePrintf("too large -> %d\n", Send({myOID_, 9}, big.data(), big.size()));
    } else if (kind == "one-way") {
      BadOneWay();
    } else if (kind == "one-way-limit") {
      // Two one-way sends to itself under a limit of one queued message: the second is refused.
      uint32_t word = 0;
      host::wire::MessageRecord record{{myOID_, 9}, 4, 0};
      host::loader::SendOneWay(host::wire::Op::kSendOneWay, &record, sizeof record, &word,
                               sizeof word);
      host::loader::SendOneWay(host::wire::Op::kSendOneWay, &record, sizeof record, &word,
                               sizeof word);
      ConsolePrintf("one-way beyond the limit, then send -> %d\n",
                    Send({myOID_, 9}, &word, sizeof word));
    } else if (kind == "self-call") {
      uint32_t word = 0;
      uint32_t reply = 0;
      ConsolePrintf("call to itself -> %d\n", Call({myOID_, 4}, &word, 4, &reply, 4));
    }
  }

  // One-way records that the loader sends only when they will be taken: each is refused with a
  // log line and no answer, so the request after them still gets its own answer.
  void BadOneWay() {
    uint32_t word = 0;
    auto send = [&](OServiceEntry target, uint32_t declared) {
      host::wire::MessageRecord record{target, declared, 0};
      host::loader::SendOneWay(host::wire::Op::kSendOneWay, &record, sizeof record, &word,
                               sizeof word);
    };
    send({myOID_, 99}, 4);
    send({myOID_, 2}, 4);
    send({77, 4}, 4);
    send({myOID_, 9}, 64);
    host::wire::TimerRecord timer{1000, 99, 0};
    host::loader::SendOneWay(host::wire::Op::kSetTimerOneWay, &timer, sizeof timer);
    host::loader::SendOneWay(host::wire::Op::kSetTimerOneWay, &timer, 8);
    ConsolePrintf("one-way refused, then send -> %d\n", Send({myOID_, 9}, &word, sizeof word));
  }

  int32_t count_ = 0;
};

TestObject theObject;

}  // namespace

ObjectEntry ObjectEntryTable[] = {
    QBX_LIFE_CYCLE_ENTRIES(theObject),
    {4, &MethodEntry<theObject, &TestObject::Echo>},
    {5, &MethodEntry<theObject, &TestObject::Short>},
    {6, &MethodEntry<theObject, &TestObject::Silent>},
    {7, &MethodEntry<theObject, &TestObject::Abort>},
    {8, &MethodEntry<theObject, &TestObject::Crash>},
    {9, &MethodEntry<theObject, &TestObject::Count>},
    {10, &MethodEntry<theObject, &TestObject::Timer>},
    {11, &MethodEntry<theObject, &TestObject::Attach>},
    {12, &MethodEntry<theObject, &TestObject::Empty>},
    {13, &MethodEntry<theObject, &TestObject::Relay>},
    {14, &MethodEntry<theObject, &TestObject::KillKernel>},
    {kEntryTableEnd, &ObjectStartup},
};
