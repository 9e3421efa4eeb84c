// The kernel's request handling in one process, for the request tests and the request fuzz
// driver. Three objects A, B and C (OIDs 1-3) stand on in-process channels whose other ends the
// harness reads; C keeps its life cycle apart (its selectors 0-3 are ordinary entries). A packet
// is handed to the object on top of the invocation stack, as the kernel reads them.
#pragma once

#include <fcntl.h>
#include <unistd.h>

#include <cstdint>
#include <cstring>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "host/common/channel.h"
#include "host/kernel/kernel.h"

namespace host::kernel {

struct KernelHarness {
  // The boot description of the three objects, with the limits a test gives.
  static BootDescription Boot(const ObjectLimits& limits) {
    BootDescription boot;
    boot.limits = limits;
    for (const char* name : {"A", "B", "C"}) boot.programs.push_back({name, "/bin/true", {}, ""});
    return boot;
  }

  // Every object ready and registered with selectors 0-8. With `logDirectory`, the kernel's log
  // lines also go to logDirectory/kernel.log.
  explicit KernelHarness(Kernel& k, const std::string& logDirectory = "") : kernel(k) {
    std::string error;
    if (!logDirectory.empty()) kernel.output_.OpenLog(logDirectory, &error);
    for (auto& o : kernel.objects_) {
      auto [channel, peer] = host::MakeChannelPair();
      o->channel = std::move(channel);
      peers.push_back(host::AdoptChannel(peer));
      o->state = Object::State::kReady;
      o->registered = true;
      o->followedUp = true;
      o->selectors = {0, 1, 2, 3, 4, 5, 6, 7, 8};
      o->lifeCycleApart = o->oid == 3;
      o->console = std::make_unique<ConsoleCapture>(o->program.name, "/dev/null", kernel.output_);
    }
  }

  Object& ObjectOf(OID oid) { return *kernel.objects_[static_cast<size_t>(oid) - 1]; }

  // An invocation of the object: its start-up (not yet registered), a kernel call (Init), a
  // queued message nobody waits for, or a Call from the object below it.
  enum class Invocation { kStartup, kInit, kQueued, kCall };
  void Start(OID oid, Invocation how) {
    Object& o = ObjectOf(oid);
    Frame f;
    f.object = oid;
    f.message.target = oid;
    switch (how) {
      case Invocation::kStartup:
        f.origin = Origin::kStartup;
        o.state = Object::State::kStarting;
        o.registered = false;
        o.followedUp = false;
        o.selectors.clear();
        break;
      case Invocation::kInit:
        f.origin = Origin::kQueued;
        f.message.kernelCall = KernelCall::kInit;
        break;
      case Invocation::kQueued: f.origin = Origin::kQueued; break;
      case Invocation::kCall: f.origin = Origin::kCall; break;
    }
    o.onStack = true;
    kernel.stack_.push_back(std::move(f));
  }

  // Starts an invocation when none runs, chosen by a control byte; false when no object is left.
  bool EnsureTop(uint8_t control) {
    if (!kernel.stack_.empty()) return kernel.ByOid(kernel.Top().object)->channel != nullptr;
    const OID oid = 1 + (control / 3) % 3;
    if (ObjectOf(oid).state == Object::State::kDead) return false;
    static constexpr Invocation kHow[3] = {Invocation::kStartup, Invocation::kInit,
                                           Invocation::kQueued};
    Start(oid, kHow[control % 3]);
    return true;
  }

  OID Top() const { return kernel.stack_.empty() ? -1 : kernel.stack_.back().object; }
  size_t Depth() const { return kernel.stack_.size(); }

  void Handle(const std::vector<uint8_t>& packet) { Handle(packet.data(), packet.size()); }
  void Handle(const uint8_t* packet, size_t size) {
    kernel.Handle(*kernel.ByOid(kernel.Top().object), packet, size);
  }

  void Kill(OID oid) { ObjectOf(oid).state = Object::State::kDead; }
  // Region ids given from `first` on (the last ones, for the test of their end).
  void RegionIdsFrom(MemoryRegionID first) { kernel.regions_ = SharedRegions(first); }
  // A message from `from` waiting in the queue for `to`, with a reply box when `box` is given.
  void Queue(OID from, OID to, int32_t selector, const RBoxID* box = nullptr) {
    Message m;
    m.sender = {from, -1};
    m.target = to;
    m.selector = selector;
    if (box != nullptr) {
      m.hasBox = true;
      m.box = *box;
      kernel.boxes_[{box->owner, box->index}] = Box{};
    }
    kernel.queue_.push_back(std::move(m));
  }

  // The next packet the kernel sent to the object, if any.
  std::optional<std::vector<uint8_t>> Next(OID oid) {
    auto& peer = peers[static_cast<size_t>(oid) - 1];
    if (!peer || !peer->WaitForPacket(0)) return std::nullopt;
    int fd = -1;
    long n = peer->Receive(buffer.data(), buffer.size(), &fd);
    if (fd != -1) close(fd);
    if (n <= 0) return std::nullopt;
    return std::vector<uint8_t>(buffer.begin(), buffer.begin() + n);
  }

  // The result record of the next answer to the object, if the kernel sent one.
  std::optional<wire::ResultRecord> NextResult(OID oid) {
    std::optional<std::vector<uint8_t>> packet = Next(oid);
    wire::PacketHead head{};
    wire::ResultRecord result{};
    if (!packet || packet->size() < sizeof head + sizeof result) return std::nullopt;
    std::memcpy(&head, packet->data(), sizeof head);
    if (head.op != static_cast<uint32_t>(wire::Op::kResult)) return std::nullopt;
    std::memcpy(&result, packet->data() + sizeof head, sizeof result);
    return result;
  }

  // True when the kernel sent the object a packet that has not been read.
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
