// OList: a doubly linked list of at most MaxSize elements kept in fixed arrays, so that the
// process-wide pools built on it (asynchronous request ids, data archive ids) never touch the heap.
#pragma once

#include <cstdint>

#include "runtime/types.h"

void OListFatal(const char* where, const char* what);

template <typename T, int MaxSize>
class OList {
 public:
  class Iterator {
   public:
    Iterator() = default;
    Iterator(OList* list, int slot) : list_(list), slot_(slot) {}

    // Past the end (slot -1) the list's spare element, set to zero, is returned.
    T& operator*() const {
      if (list_ == nullptr) {
        OListFatal("OList<T,MaxSize>::Iterator::operator*()",
                   "UNINITIALIZED ITERATOR IS REFERRED.");
        static T none{};
        return none;
      }
      if (slot_ < 0) {
        list_->spare_ = T{};
        return list_->spare_;
      }
      return list_->data_[slot_];
    }
    Iterator& operator++() {
      if (list_ != nullptr && slot_ >= 0) slot_ = list_->next_[slot_];
      return *this;
    }
    int Slot() const { return slot_; }
    friend bool operator==(const Iterator& a, const Iterator& b) {
      return a.list_ == b.list_ && a.slot_ == b.slot_;
    }

   private:
    OList* list_ = nullptr;
    int slot_ = -1;
  };

  OList() {
    for (int i = 0; i < MaxSize; ++i) {
      prev_[i] = -1;
      next_[i] = i + 1 < MaxSize ? i + 1 : -1;
    }
  }

  int Size() const { return count_; }
  bool Empty() const { return count_ == 0; }
  Iterator Begin() { return Iterator(this, head_); }
  Iterator End() { return Iterator(this, -1); }
  T& Front() { return *Begin(); }

  // 1 when the list is full, else 0.
  [[nodiscard]] int PushBack(const T& value) {
    if (count_ == MaxSize || freeHead_ < 0) return 1;
    int slot = freeHead_;
    freeHead_ = next_[slot];
    data_[slot] = value;
    prev_[slot] = tail_;
    next_[slot] = -1;
    if (tail_ >= 0) next_[tail_] = slot;
    tail_ = slot;
    if (head_ < 0) head_ = slot;
    ++count_;
    return 0;
  }

  // 2 when empty, else 0.
  [[nodiscard]] int PopFront() {
    if (count_ == 0) return 2;
    int slot = head_;
    head_ = next_[slot];
    if (head_ >= 0)
      prev_[head_] = -1;
    else
      tail_ = -1;
    Release(slot);
    return 0;
  }

  [[nodiscard]] int PopBack() {
    if (count_ == 0) return 2;
    int slot = tail_;
    tail_ = prev_[slot];
    if (tail_ >= 0)
      next_[tail_] = -1;
    else
      head_ = -1;
    Release(slot);
    return 0;
  }

  // 2 when empty, 3 for slot -1, else 0.
  // NOLINTNEXTLINE(bugprone-reserved-identifier): the system's own name for the operation.
  [[nodiscard]] int __Erase__(int slot) {
    if (count_ == 0) return 2;
    if (slot < 0) return 3;
    if (slot == head_) return PopFront();
    if (slot == tail_) return PopBack();
    next_[prev_[slot]] = next_[slot];
    prev_[next_[slot]] = prev_[slot];
    Release(slot);
    return 0;
  }
  [[nodiscard]] int Erase(const Iterator& it) { return __Erase__(it.Slot()); }

 private:
  void Release(int slot) {
    prev_[slot] = -1;
    next_[slot] = freeHead_;
    freeHead_ = slot;
    --count_;
  }

  T data_[MaxSize] = {};
  int prev_[MaxSize];
  int next_[MaxSize];
  int count_ = 0;
  int head_ = -1;
  int tail_ = -1;
  int freeHead_ = 0;
  T spare_{};
};
