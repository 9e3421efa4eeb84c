// ArrayStack: a fixed-capacity stack of values. StackAllocator: a pool of N preconstructed objects
// handed out from such a stack; the last object of the pool goes out first.
#pragma once

#include <new>

#include "runtime/comm/diag.h"

template <typename T>
class ArrayStack {
 public:
  explicit ArrayStack(int n) : capacity_(n), array_(new (std::nothrow) T[n > 0 ? n : 1]) {
    if (array_ == nullptr) {
      capacity_ = 0;
      qbx::Diag() << "Error ! ArrayStack::ArrayStack( int n )\n\tCannot allocate memory\n";
    }
  }
  ~ArrayStack() { delete[] array_; }
  ArrayStack(const ArrayStack&) = delete;
  ArrayStack& operator=(const ArrayStack&) = delete;

  void Push(T value) {
    if (count_ >= capacity_) {
      qbx::Diag() << "Error ! ArrayStack<T>::Push()\n\tCannot push any more data\n";
      return;
    }
    array_[count_++] = value;
  }
  T Pop() {
    if (count_ <= 0) {
      qbx::Diag() << "Error ! ArrayStack<T>::Pop()\n\tNo data to pop out\n";
      return T{};
    }
    return array_[--count_];
  }
  int Count() const { return count_; }

 private:
  int count_ = 0;
  int capacity_;
  T* array_;
};

template <typename T, unsigned N>
class StackAllocator {
 public:
  StackAllocator() : free_(N) {
    for (unsigned i = 0; i < N; ++i) free_.Push(Slot(i));
  }
  StackAllocator(const StackAllocator&) = delete;
  StackAllocator& operator=(const StackAllocator&) = delete;

  // Raw storage of one pooled object, or null when the pool is used up.
  void* Take() { return free_.Count() > 0 ? free_.Pop() : nullptr; }
  // Gives a pooled object back; false when the address is not one of the pool's.
  bool Give(void* p) {
    if (!Owns(p)) return false;
    free_.Push(static_cast<T*>(p));
    return true;
  }
  bool Owns(const void* p) const {
    auto* first = reinterpret_cast<const unsigned char*>(storage_);
    auto* q = static_cast<const unsigned char*>(p);
    return q >= first && q < first + sizeof storage_ && (q - first) % sizeof(T) == 0;
  }
  int FreeCount() const { return free_.Count(); }

 private:
  T* Slot(unsigned i) { return reinterpret_cast<T*>(storage_ + i * sizeof(T)); }

  alignas(T) unsigned char storage_[N * sizeof(T)];
  ArrayStack<T*> free_;
};
