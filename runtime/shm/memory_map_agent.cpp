/*
 * Keeps one record per memory region for the whole object and decides when a region is attached
 * and detached. GetBaseAddress attaches on demand, while Register enters a region that already has
 * an address and marks it as own. AddUser and RemoveUser move the count that Detachable weighs
 * together with that mark. The constructor and destructor count the agents, and the last one to go
 * empties the map.
 */
#include "runtime/shm/memory_map_agent.h"

#include "runtime/comm/diag.h"
#include "runtime/kernel/kernel_calls.h"

int MemoryMapAgent::numOfInstance_ = 0;
std::map<MemoryRegionID, MemoryMapAgent::Mapping>* MemoryMapAgent::baseAddrs_ = nullptr;

std::map<MemoryRegionID, MemoryMapAgent::Mapping>& MemoryMapAgent::baseAddrs() {
  if (baseAddrs_ == nullptr) baseAddrs_ = new std::map<MemoryRegionID, Mapping>();
  return *baseAddrs_;
}

MemoryMapAgent::MemoryMapAgent() { ++numOfInstance_; }

MemoryMapAgent::~MemoryMapAgent() {
  if (--numOfInstance_ == 0) DetachAll();
}

OStatus MemoryMapAgent::GetBaseAddress(MemoryRegionID memID, void** base) {
  // Indexing makes an empty record for an unknown id, so a null base covers both a region never
  // seen and one that has users but no address yet.
  Mapping& m = baseAddrs()[memID];
  if (m.base == nullptr) {
    void* attached = nullptr;
    OStatus error = AttachMemoryRegion(memID, 1, &attached);
    if (error != oSUCCESS || attached == nullptr) {
      qbx::Diag() << "OObserver::SHManager::GetBaseAddress()\n\tAttachMemoryRegion failed for "
                  << memID << "\n\tsError = " << error << "\n";
      // Drops the record just made for the failed attach, but keeps one with users, whose count
      // RemoveUser must still find.
      if (m.users == 0) baseAddrs().erase(memID);
      return oFAIL;
    }
    m.base = attached;
    size_t size = 0;
    m.size = SizeOfMemoryRegion(memID, &size) == oSUCCESS ? size : 0;
  }
  *base = m.base;
  return oSUCCESS;
}

OStatus MemoryMapAgent::Register(MemoryRegionID memID, void* base, size_t size) {
  Mapping& m = baseAddrs()[memID];
  // Registering the same base again is accepted, and a size of 0 then keeps the size already
  // recorded.
  if (m.base != nullptr && m.base != base) {
    qbx::Diag() << "MemoryMapAgent::Register() : base address mismatch !\n\tbase.org=" << m.base
                << ", base.new=" << base << "\n";
    return oINVALID_ARG;
  }
  m.base = base;
  m.own = true;
  if (size != 0) m.size = size;
  return oSUCCESS;
}

void MemoryMapAgent::Detach(MemoryRegionID memID) {
  OStatus error = DetachMemoryRegion(memID);
  if (error != oSUCCESS) {
    qbx::Diag() << "OObserver::SHManager::ClearMemoryID()\n\tDetachMemoryRegion() failed for "
                << memID << "\n\tsError = " << error << "\n";
  }
}

void MemoryMapAgent::DetachAll() {
  for (auto& [memID, m] : baseAddrs()) {
    if (m.base != nullptr) Detach(memID);
  }
  // The user counts go too, so a RemoveUser that comes later finds no record and does nothing.
  baseAddrs().clear();
}

bool MemoryMapAgent::Detachable(MemoryRegionID memID) {
  auto it = baseAddrs().find(memID);
  return it != baseAddrs().end() && it->second.base != nullptr && !it->second.own &&
         it->second.users == 0;
}

void MemoryMapAgent::Forget(MemoryRegionID memID) { baseAddrs().erase(memID); }

void MemoryMapAgent::AddUser(MemoryRegionID memID) { ++baseAddrs()[memID].users; }

void MemoryMapAgent::RemoveUser(MemoryRegionID memID) {
  auto it = baseAddrs().find(memID);
  if (it != baseAddrs().end() && it->second.users > 0) --it->second.users;
}

int MemoryMapAgent::UsersOf(MemoryRegionID memID) {
  auto it = baseAddrs().find(memID);
  return it == baseAddrs().end() ? 0 : it->second.users;
}

void* MemoryMapAgent::RecordedBase(MemoryRegionID memID) {
  auto it = baseAddrs().find(memID);
  return it == baseAddrs().end() ? nullptr : it->second.base;
}

size_t MemoryMapAgent::SizeOf(MemoryRegionID memID) {
  auto it = baseAddrs().find(memID);
  return it == baseAddrs().end() ? 0 : it->second.size;
}
