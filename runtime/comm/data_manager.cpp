/*
 * Keeps received regions until they can be handed back, moving list nodes between nodes_ and
 * spare_ instead of freeing them. A pass starts with InitUnregistration and repeats Unregister
 * until it returns an empty node.
 */
#include "runtime/comm/data_manager.h"

#include <algorithm>
#include <iterator>
#include <vector>

#include "runtime/comm/diag.h"
#include "runtime/kernel/kernel_calls.h"

void DataManager::Register(const OServiceEntry& sender, RCRegion* region, ORegionHandle handle) {
  if (spare_.empty()) {
    nodes_.push_front(Node{sender, region, handle});
    return;
  }
  nodes_.splice(nodes_.begin(), spare_, spare_.begin());
  nodes_.front() = Node{sender, region, handle};
}

DataManager::Node DataManager::Unregister(const OServiceEntry& sender) {
  for (; cursor_ != nodes_.end(); ++cursor_) {
    // A count of 1 is the store's own reference. A region still used elsewhere has 2 or more and
    // waits for a later pass.
    if (cursor_->sender == sender && cursor_->region->NumberOfReference() == 1) {
      const Node node = *cursor_;
      // Taken before the splice, after which cursor_ would walk spare_ instead.
      const auto next = std::next(cursor_);
      spare_.splice(spare_.begin(), nodes_, cursor_);
      cursor_ = next;
      // The store's reference passes to the caller; it is not removed here.
      return node;
    }
  }
  return Node{};
}

void DataManager::Clear(const OServiceEntry& sender) {
  for (auto it = nodes_.begin(); it != nodes_.end();) {
    if (it->sender == sender) {
      it->region->RemoveReference();
      const auto next = std::next(it);
      spare_.splice(spare_.begin(), nodes_, it);
      it = next;
    } else {
      ++it;
    }
  }
  // The cursor may have pointed at a node now in spare_, so any pass under way ends.
  cursor_ = nodes_.end();
}

void DataManager::ClearAll() {
  std::vector<MemoryRegionID> mapped;
  for (const Node& node : nodes_) {
    if (node.region->GetType() == RCRegion::kMapped &&
        std::find(mapped.begin(), mapped.end(), node.region->MemID()) == mapped.end()) {
      // Noted before the reference is dropped, as the record may not outlive it. Detaching waits
      // until all references are gone.
      mapped.push_back(node.region->MemID());
    }
    node.region->RemoveReference();
  }
  nodes_.clear();
  cursor_ = nodes_.end();
  for (MemoryRegionID memID : mapped) {
    if (!MemoryMapAgent::Detachable(memID)) continue;
    if (DetachMemoryRegion(memID) != oSUCCESS) {
      qbx::Diag() << "ERROR !! OSubject::DataManager::ClearAll()\n";
    }
    MemoryMapAgent::Forget(memID);
  }
}

OServiceEntry DataManager::FindEntryOfRegion(const RCRegion* region) const {
  auto it = std::find_if(nodes_.begin(), nodes_.end(),
                         [&](const Node& node) { return node.region == region; });
  return it == nodes_.end() ? OServiceEntry{-1, -1} : it->sender;
}
