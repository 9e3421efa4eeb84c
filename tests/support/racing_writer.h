// A thread that keeps rewriting words of shared bytes while a test reads them, as another process
// writing its region at the same time would: each round stores every word's first value, then
// every word's second value, until the writer goes out of scope.
//
//   RacingWriter writer({{&info->numFrames, 2, 16}, {&info->dataOffset, 416, 504}});
//   ... the reader checks and uses the vector meanwhile ...
#pragma once

#include <atomic>
#include <cstdint>
#include <thread>
#include <utility>
#include <vector>

namespace qbxtest {

class RacingWriter {
 public:
  struct Word {
    void* at;  // a 4-byte aligned word of the shared bytes
    uint32_t first;
    uint32_t second;
    template <typename T>
    Word(T* word, uint32_t a, uint32_t b) : at(word), first(a), second(b) {
      static_assert(sizeof(T) == sizeof(uint32_t));
    }
  };

  explicit RacingWriter(std::vector<Word> words) : words_(std::move(words)) {
    thread_ = std::thread([this] { Run(); });
  }
  ~RacingWriter() {
    stop_.store(true);
    thread_.join();
  }
  RacingWriter(const RacingWriter&) = delete;
  RacingWriter& operator=(const RacingWriter&) = delete;

  // Rounds written so far.
  uint64_t Rounds() const { return rounds_.load(); }
  // Returns once the writer is under way, so that what the caller does next races with it.
  void AwaitFirstRound() const {
    while (rounds_.load() == 0) std::this_thread::yield();
  }

 private:
  // Each state stands for a while (a few dozen loads), so that readers see both about as often
  // as they see one change into the other.
  void Run() {
    while (!stop_.load(std::memory_order_relaxed)) {
      for (bool second : {false, true}) {
        for (const Word& w : words_) {
          std::atomic_ref<uint32_t>(*static_cast<uint32_t*>(w.at))
              .store(second ? w.second : w.first, std::memory_order_relaxed);
        }
        for (int wait = 0; wait < 32 && !stop_.load(std::memory_order_relaxed); ++wait) {
        }
      }
      rounds_.fetch_add(1, std::memory_order_relaxed);
    }
  }

  std::vector<Word> words_;
  std::atomic<bool> stop_{false};
  std::atomic<uint64_t> rounds_{0};
  std::thread thread_;
};

}  // namespace qbxtest
