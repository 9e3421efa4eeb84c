// DataManager: the store of regions an observer received. Each node keeps the local record of one
// received region (holding one reference) with the subject that sent it and the subject's handle,
// until the object has let go of the region and a ready message hands the handle back.
#pragma once

#include <list>

#include "runtime/comm/messages.h"
#include "runtime/shm/rc_region.h"

class DataManager {
 public:
  struct Node {
    OServiceEntry sender{-1, -1};  // the subject's entry from the notify message
    RCRegion* region = nullptr;    // local record
    ORegionHandle handle = 0;      // the subject's handle; 0 for 2.1 items
  };

  DataManager() : cursor_(nodes_.end()) {}
  DataManager(const DataManager&) = delete;
  DataManager& operator=(const DataManager&) = delete;

  void Register(const OServiceEntry& sender, RCRegion* region, ORegionHandle handle);
  void InitUnregistration() { cursor_ = nodes_.begin(); }
  // The next node of that sender (from the cursor on) whose region only this store still holds,
  // removed from the store; {(-1, -1), null, 0} when none is left.
  Node Unregister(const OServiceEntry& sender);
  // Removes every node of that sender, giving up the store's references.
  void Clear(const OServiceEntry& sender);
  // Removes every node, giving up the store's references, and detaches each mapped region once,
  // when no record of this object uses it any more.
  void ClearAll();
  OServiceEntry FindEntryOfRegion(const RCRegion* region) const;
  size_t Size() const { return nodes_.size(); }

 private:
  std::list<Node> nodes_;  // newest first
  std::list<Node>::iterator cursor_;
  // Nodes of regions handed back, kept for the next ones: a steady stream of notifications
  // allocates nothing.
  std::list<Node> spare_;
};
