// The kernel's request decoding on any packets. Three objects stand on in-process channels whose
// other ends this driver drains; each input is a series of packets
//   [control byte][16-bit length, little-endian][packet bytes]
// handed to the object on top of the invocation stack, as the kernel reads them. When the stack is
// empty the control byte chooses whose invocation starts (start-up, a life-cycle call, a message).
// Object C keeps its life cycle apart: its selectors 0-3 are ordinary entries.
// A packet of a one-way operation must never be answered: the loader that sent it reads its next
// answer as that of its next request.
#include <fcntl.h>
#include <unistd.h>

#include <cstdint>
#include <cstdio>
#include <cstring>
#include <memory>
#include <vector>

#include "host/common/channel.h"
#include "host/kernel/kernel.h"

namespace host::kernel {

struct KernelFuzzAccess {
  explicit KernelFuzzAccess(Kernel& k) : kernel(k) {}

  void SetUp() {
    for (auto& o : kernel.objects_) {
      auto [channel, peer] = host::MakeChannelPair();
      o->channel = std::move(channel);
      peers.push_back(host::AdoptChannel(peer));
      o->state = Object::State::kReady;
      o->registered = true;
      o->followedUp = true;
      o->selectors = {0, 1, 2, 3, 4, 5, 6, 7, 8};
      o->lifeCycleApart = o->oid == 3;  // C serves selectors 0-3 as ordinary entries
      o->console = std::make_unique<ConsoleCapture>(o->program.name, "/dev/null", kernel.output_);
    }
  }

  // Starts an invocation when none runs; false when no object is left.
  bool EnsureTop(uint8_t control) {
    if (!kernel.stack_.empty()) return kernel.ByOid(kernel.Top().object)->channel != nullptr;
    Object* o = kernel.ByOid(1 + (control / 3) % 3);
    if (!o || o->state == Object::State::kDead) return false;
    Frame f;
    f.object = o->oid;
    switch (control % 3) {
      case 0:
        f.origin = Origin::kStartup;
        o->state = Object::State::kStarting;
        o->registered = false;
        o->followedUp = false;
        break;
      case 1:
        f.origin = Origin::kQueued;
        f.message.kernelCall = "Init";
        f.message.lifeCycle = true;
        break;
      default: f.origin = Origin::kQueued;
    }
    f.message.target = o->oid;
    o->onStack = true;
    kernel.stack_.push_back(std::move(f));
    return true;
  }

  void Handle(const uint8_t* packet, size_t size) {
    Object* o = kernel.ByOid(kernel.Top().object);
    const OID sender = o->oid;
    kernel.Handle(*o, packet, size);
    if (IsOneWay(packet, size) && Answered(sender)) {
      std::fprintf(stderr, "a one-way packet of operation %u was answered\n", packet[0]);
      std::abort();
    }
  }

  static bool IsOneWay(const uint8_t* packet, size_t size) {
    wire::PacketHead head;
    if (size < sizeof head) return false;
    std::memcpy(&head, packet, sizeof head);
    using wire::Op;
    for (Op op : {Op::kReply, Op::kEndInvocation, Op::kEndOfStartup, Op::kSendOneWay,
                  Op::kSetTimerOneWay}) {
      if (head.op == static_cast<uint32_t>(op)) return true;
    }
    return false;
  }

  // True when the kernel sent the object a packet since the last drain.
  bool Answered(OID oid) {
    auto& peer = peers[static_cast<size_t>(oid) - 1];
    return peer && peer->WaitForPacket(0);
  }

  // Reads what the kernel sent to every object, closing the region descriptors it passed.
  void Drain() {
    for (auto& peer : peers) {
      while (peer && peer->WaitForPacket(0)) {
        int fd = -1;
        if (peer->Receive(buffer.data(), buffer.size(), &fd) == 0) {
          peer.reset();
          break;
        }
        if (fd != -1) close(fd);
      }
    }
  }

  Kernel& kernel;
  std::vector<std::unique_ptr<host::Channel>> peers;
  std::vector<uint8_t> buffer = std::vector<uint8_t>(host::kMaxPacket + 64);
};

}  // namespace host::kernel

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

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  QuietOutput quiet;
  host::kernel::BootDescription boot;
  boot.limits.regionBytes = 1 << 20;
  for (const char* name : {"A", "B", "C"}) boot.programs.push_back({name, "/bin/true", {}, ""});
  host::kernel::Kernel kernel(std::move(boot));
  host::kernel::KernelFuzzAccess access(kernel);
  access.SetUp();
  while (size >= 3) {
    uint8_t control = data[0];
    size_t length = std::min<size_t>(data[1] | (data[2] << 8), size - 3);
    data += 3;
    size -= 3;
    if (!access.EnsureTop(control)) break;
    access.Handle(data, length);
    access.Drain();
    data += length;
    size -= length;
  }
  return 0;
}
