// OShmPtrBase holds one reference of a region; OShmPtr<T> is its typed form. Copying takes another
// reference; destruction or Deallocate gives the held one up.
#pragma once

#include "runtime/shm/rc_region.h"

class OShmPtrBase {
 public:
  OShmPtrBase() = default;
  explicit OShmPtrBase(RCRegion* region) : region_(region) {
    if (region_) region_->AddReference();
  }
  OShmPtrBase(const OShmPtrBase& other) : OShmPtrBase(other.region_) {}
  // NOLINTNEXTLINE(bugprone-unhandled-self-assignment): a self-assignment holds the same region.
  OShmPtrBase& operator=(const OShmPtrBase& other) {
    if (other.region_ != region_) {
      Deallocate();
      region_ = other.region_;
      if (region_) region_->AddReference();
    }
    return *this;
  }
  virtual ~OShmPtrBase() { Deallocate(); }

  void Deallocate() {
    if (region_) region_->RemoveReference();
    region_ = nullptr;
  }
  RCRegion* Region() const { return region_; }

 protected:
  // Replaces the held reference by one that the caller already counted.
  void Adopt(RCRegion* region) {
    Deallocate();
    region_ = region;
  }

 private:
  RCRegion* region_ = nullptr;
};

template <typename T>
class OShmPtr : public OShmPtrBase {
 public:
  using OShmPtrBase::OShmPtrBase;

  // Gives up the held region and holds a new block of n bytes (owned by this pointer). Without a
  // block the pointer holds a region with no base.
  void Allocate(int n) { Adopt(new RCRegion(static_cast<unsigned int>(n < 0 ? 0 : n))); }

  T* operator->() const { return Region() ? reinterpret_cast<T*>(Region()->Base()) : nullptr; }
  T& operator*() const { return *operator->(); }
  T* Base() const { return operator->(); }
};

// Copies n bytes from the region that the pointer holds (nothing when it holds none or the region
// has no data there).
void* memcpy(void* to, const OShmPtrBase& from, unsigned int n);
