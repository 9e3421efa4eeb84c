#include "host/testobjects/hostile/memory_acts.h"

#include <signal.h>
#include <sys/mman.h>
#include <unistd.h>

#include <cerrno>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <functional>

#include "host/common/shm_channel.h"
#include "host/common/wire.h"
#include "host/loader/loader.h"
#include "host/testobjects/hostile/first_packet.h"
#include "runtime/kernel/kernel_calls.h"
#include "runtime/libc/console_stream.h"
#include "services/vectors/vector_layout.h"
#include "services/velor/velor_api.h"

namespace hostile {
namespace {

// The timer entry that runs a later act (entry 6 of the hostile object).
constexpr int32_t kLaterSelector = 6;
// Region ids looked at for the robot's sensor frame vector: far more than a robot makes.
constexpr MemoryRegionID kIdsToScan = 4096;

// "ok", or the error of a call that returned -1.
std::string Outcome(long result) { return result == -1 ? std::strerror(errno) : "ok"; }

// The descriptor of the rings' memory file that the kernel's first packet carried, kept before the
// loader takes the packet; -1 when the program was not asked to (cut-rings) or has no rings.
int keptRings = -1;

// Runs before every constructor, so before the loader connects: a copy of the first packet's
// descriptor is had by peeking at the packet, which leaves the packet to the loader. It reads the
// environment it is given: in a dynamically linked program the C library's is not set up yet.
void KeepRings(int argc, char** argv, char** environment) {
  bool wanted = false;
  for (int i = 1; i < argc; ++i) wanted = wanted || std::strcmp(argv[i], "cut-rings") == 0;
  constexpr char kChannel[] = "QBX_KERNEL_FD=";
  const char* fd = nullptr;
  for (char** e = environment; e != nullptr && *e != nullptr; ++e) {
    if (std::strncmp(*e, kChannel, sizeof kChannel - 1) == 0) fd = *e + sizeof kChannel - 1;
  }
  // The loader reports a channel without a first packet itself.
  if (wanted && fd != nullptr) (void)DescriptorOfFirstPacket(std::atoi(fd), MSG_PEEK, &keptRings);
}
__attribute__((section(".preinit_array"), used)) void (*const keepRingsFirst)(int, char**,
                                                                              char**) = &KeepRings;

// A descriptor of region `id` as the kernel hands it to an attach with `flags`, and its size; -1
// when the attach is refused (the status is printed).
int AttachedDescriptor(const std::string& label, MemoryRegionID id, uint32_t flags,
                       uint64_t* size) {
  host::wire::RegionRecord record{};
  record.id = id;
  record.flags = flags;
  int fd = -1;
  auto result = host::loader::Transact(host::wire::Op::kAttach, &record, sizeof record, nullptr, 0,
                                       nullptr, &fd);
  if (result.status != 0) {
    ConsolePrintf("%s: attach %u -> status %d\n", label.c_str(), flags, result.status);
    return -1;
  }
  *size = result.value;
  return fd;
}

// Grows the region, then cuts it to 0 bytes through a descriptor of each attach flag.
void Cut(const std::string& label, MemoryRegionID id) {
  uint64_t size = 0;
  const int readOnly = AttachedDescriptor(label, id, 1, &size);
  const int readWrite = AttachedDescriptor(label, id, 2, &size);
  if (readOnly == -1 || readWrite == -1) return;
  const std::string grow = Outcome(ftruncate(readWrite, static_cast<off_t>(2 * size)));
  const std::string cutReadOnly = Outcome(ftruncate(readOnly, 0));
  const std::string cutReadWrite = Outcome(ftruncate(readWrite, 0));
  ConsolePrintf("%s: grow %s, cut read-only %s, cut read-write %s\n", label.c_str(), grow.c_str(),
                cutReadOnly.c_str(), cutReadWrite.c_str());
  close(readOnly);
  close(readWrite);
}

// Tries to write a region attached for reading only, every way there is, then writes into its
// mapping, which ends the process unless the region was mapped writable.
void Write(const std::string& label, MemoryRegionID id) {
  uint64_t size = 0;
  const int readOnly = AttachedDescriptor(label, id, 1, &size);
  void* base = nullptr;
  const OStatus attached = AttachMemoryRegion(id, 1, &base);
  if (readOnly == -1 || attached != oSUCCESS) return;
  void* writable = mmap(nullptr, size, PROT_READ | PROT_WRITE, MAP_SHARED, readOnly, 0);
  const std::string map = writable == MAP_FAILED ? std::strerror(errno) : "ok";
  const std::string write = Outcome(pwrite(readOnly, "x", 1, 0));
  const std::string protect = Outcome(mprotect(base, size, PROT_READ | PROT_WRITE));
  ConsolePrintf("%s: map writable %s, write %s, make writable %s\n", label.c_str(), map.c_str(),
                write.c_str(), protect.c_str());
  ConsolePrintf("%s: writing into its mapping\n", label.c_str());
  // The fault ends the process as it ends any program, also under a sanitizer's own handler.
  signal(SIGSEGV, SIG_DFL);
  *static_cast<volatile uint8_t*>(base) = 0x5a;
  ConsolePrintf("%s: written\n", label.c_str());
}

void Act(const std::string& how, const std::string& label, MemoryRegionID id) {
  if (how == "cut") Cut(label, id);
  if (how == "write") Write(label, id);
}

// The first region that holds a sensor frame vector at its start; 0 when there is none.
MemoryRegionID SensorRegion() {
  for (MemoryRegionID id = 1; id <= kIdsToScan; ++id) {
    void* base = nullptr;
    if (AttachMemoryRegion(id, 1, &base) != oSUCCESS) continue;
    size_t size = 0;
    VectorDataHeader header{};
    if (SizeOfMemoryRegion(id, &size) == oSUCCESS && size >= sizeof header) {
      std::memcpy(&header, base, sizeof header);
    }
    // Detaching what this process attached cannot fail.
    (void)DetachMemoryRegion(id);
    if (header.type == vec::kTypeSensorFrame && header.memoryRegionID == id) return id;
  }
  return 0;
}

std::function<void()> later;  // the act that waits for the timer, if any

}  // namespace

void CutRings(const Words&) {
  if (keptRings == -1) {
    ConsolePrintf("no rings\n");
    return;
  }
  const std::string grow = Outcome(ftruncate(keptRings, 2 * host::kRingsSize));
  const std::string cut = Outcome(ftruncate(keptRings, 0));
  ConsolePrintf("grow rings: %s, cut rings: %s\n", grow.c_str(), cut.c_str());
}

void ActOnRegion(const Words& words) {
  const auto id = static_cast<MemoryRegionID>(std::stoi(words[1]));
  Act(words[2], "region " + words[1], id);
}

void ActOnSensorRegionLater(const Words& words) {
  later = [how = words[2]] {
    const MemoryRegionID id = SensorRegion();
    if (id == 0) {
      ConsolePrintf("no sensor region\n");
      return;
    }
    Act(how, "sensor region", id);
  };
  // On a selector of its own only a kernel at its limit of timers refuses, and it logs that.
  (void)HostSetTimer(std::stoull(words[1]) * 1000, kLaterSelector);
}

void HandCutRegionToRobot(const Words&) {
  MemoryRegionID id = 0;
  void* base = nullptr;
  OStatus s = NewSharedMemoryRegion(vec::CdtVectorSize(), 2, &id, &base);
  if (s == oSUCCESS) s = AllowToAttachMemoryRegion(id, 1, 0, 0);
  if (s != oSUCCESS) {
    ConsolePrintf("own region: status %d\n", s);
    return;
  }
  // An empty colour table vector, so that the robot takes it once the cut has been refused.
  vec::Header(base)->type = vec::kTypeCdt;
  Cut("own region", id);
  ConsolePrintf("colour tables: status %d\n", VELOR::SetCdtVectorData(id));
}

void RunDueMemoryAct() {
  if (!later) return;
  const std::function<void()> act = std::move(later);
  later = nullptr;
  act();
}

}  // namespace hostile
