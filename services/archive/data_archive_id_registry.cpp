/*
 * Keeps the pairs in a list built by placement new in the region's memory, with a null list_ as
 * the one sign that this failed. Register appends without searching for the id, while Unregister
 * and Find share Lookup, a scan from the front.
 */
#include "services/archive/data_archive_id_registry.h"

#include <new>

#include "runtime/kernel/kernel_calls.h"
#include "runtime/log/osyslog.h"

namespace {
constexpr long kRegistryLogPriority = 1;
}

ODataArchiveIDRegistry::ODataArchiveIDRegistry() {
  void* address = nullptr;
  OStatus status = NewRegion(sizeof(List), &address);
  if (status != oSUCCESS || address == nullptr) {
    osyslog(kRegistryLogPriority, "%s : %s %d", "ODataArchiveIDRegistry::ODataArchiveIDRegistry()",
            "NewRegion() error", status);
    return;
  }
  list_ = new (address) List;
}

ODataArchiveIDRegistry::~ODataArchiveIDRegistry() {
  if (list_ == nullptr) return;
  // Placement new made the list, so its destructor is called by hand, before DeleteRegion takes
  // the memory away.
  list_->~List();
  OStatus status = DeleteRegion(list_);
  if (status != oSUCCESS) {
    osyslog(kRegistryLogPriority, "%s : %s %d", "ODataArchiveIDRegistry::~ODataArchiveIDRegistry()",
            "DeleteRegion() error", status);
  }
}

// An id registered twice takes two slots, and one Unregister leaves the second pair for Find.
OStatus ODataArchiveIDRegistry::Register(ODataArchiveID id, unsigned int regionID) {
  if (list_ == nullptr || list_->Size() >= kArchiveRegistrySize) return oFAIL;
  return list_->PushBack({id, regionID}) == 0 ? oSUCCESS : oFAIL;
}

// Needs a non-null list_, which its callers test first.
ODataArchiveIDRegistry::List::Iterator ODataArchiveIDRegistry::Lookup(ODataArchiveID id) {
  for (auto it = list_->Begin(); it != list_->End(); ++it) {
    if ((*it).first == id) return it;
  }
  return list_->End();
}

OStatus ODataArchiveIDRegistry::Unregister(ODataArchiveID id) {
  if (list_ == nullptr) return oFAIL;
  auto it = Lookup(id);
  if (it == list_->End()) return 6;
  (void)list_->Erase(it);  // a slot that Lookup found: the erase cannot fail
  return oSUCCESS;
}

unsigned int ODataArchiveIDRegistry::Find(ODataArchiveID id) {
  if (list_ == nullptr) return 0;
  auto it = Lookup(id);
  // A pair stored with region id 0 reads the same as an id not found.
  return it == list_->End() ? 0 : (*it).second;
}

int ODataArchiveIDRegistry::GetSize() { return list_ == nullptr ? -1 : list_->Size(); }
