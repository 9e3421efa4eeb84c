// MemoryMapAgent: the process-wide map from a memory region id to the address at which that region
// is attached in this object. Every observer and the unit allocator hold one agent; all agents
// share the one map, so a region is attached at most once per object. When the last agent goes,
// every recorded region is detached.
//
// The map also keeps, per region, how many received-region records still point into it, so that a
// region is detached only when nothing in the object uses it any more.
#pragma once

#include <cstdint>
#include <map>

#include "runtime/types.h"

class MemoryMapAgent {
 public:
  MemoryMapAgent();
  ~MemoryMapAgent();
  MemoryMapAgent(const MemoryMapAgent&) = delete;
  MemoryMapAgent& operator=(const MemoryMapAgent&) = delete;

  // Base address of a region in this object, attaching it on first use. 0, or 2 when the attach
  // failed (base untouched).
  [[nodiscard]] OStatus GetBaseAddress(MemoryRegionID memID, void** base);
  // Records a region that this object made itself. 0, or 4 on a base mismatch.
  [[nodiscard]] OStatus Register(MemoryRegionID memID, void* base, size_t size = 0);
  // Bytes of an attached region as the kernel reports them; 0 when unknown.
  static size_t SizeOf(MemoryRegionID memID);
  // Detaches every recorded region and forgets them all.
  void DetachAll();
  // True when the region was attached here (not made by this object) and no received-region record
  // uses it any more, so that it may be detached.
  static bool Detachable(MemoryRegionID memID);
  // Drops a region from the map after its owner detached it.
  static void Forget(MemoryRegionID memID);

  // Received-region records pointing into a region: counted by their constructor and destructor.
  static void AddUser(MemoryRegionID memID);
  static void RemoveUser(MemoryRegionID memID);
  static int UsersOf(MemoryRegionID memID);

  static int NumberOfInstances() { return numOfInstance_; }
  // Recorded base of a region, null when it is not attached here.
  static void* RecordedBase(MemoryRegionID memID);

 private:
  struct Mapping {
    void* base = nullptr;
    size_t size = 0;
    int users = 0;
    bool own = false;  // made by this object's allocator
  };
  static std::map<MemoryRegionID, Mapping>& baseAddrs();
  static void Detach(MemoryRegionID memID);

  static int numOfInstance_;
  // The one map of all agents: region id to base (null = not attached). Made on first use, so
  // that it exists before an agent of any other static is constructed, and never freed, so that
  // agents destroyed late at exit still find it.
  static std::map<MemoryRegionID, Mapping>* baseAddrs_;
};
