// The racing-writer mode of the drivers of shared-memory readers, on when QBX_FUZZ_RACE=1 is in
// the environment: while a reader checks and uses a record in a peer's region, a thread of the
// driver flips up to four words of the record (places and values from the input) between what
// they were and what the input says, as a peer writing its region at the same time would. A reader
// that checks one read of a word and uses another then reads where its check did not look, which
// the address sanitizer reports. Off, it takes nothing from the input and starts no thread.
//
// One writer thread serves the whole run: each RacingBytes hands it its words and takes them back
// when it goes out of scope, so that the record may be freed after.
#pragma once

#include <atomic>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <mutex>
#include <thread>
#include <vector>

#include "tests/fuzz/fuzz_input.h"

namespace qbxfuzz {

inline bool Racing() {
  static const bool on = [] {
    const char* value = std::getenv("QBX_FUZZ_RACE");
    return value != nullptr && std::strcmp(value, "1") == 0;
  }();
  return on;
}

class RacingBytes {
 public:
  // Races with what runs while it is in scope; `bytes` must outlive it and be 4-byte aligned.
  RacingBytes(FuzzInput& in, uint8_t* bytes, size_t size) {
    if (!Racing() || size < 4) return;
    std::vector<Word> words;
    for (int n = 1 + in.Byte() % 4; n > 0; --n) {
      auto* word = reinterpret_cast<uint32_t*>(bytes + ((in.Half() % size) & ~size_t{3}));
      uint32_t now;
      std::memcpy(&now, word, sizeof now);
      words.push_back({word, now, static_cast<uint32_t>(in.Word())});
    }
    Writer& w = TheWriter();
    {
      std::lock_guard<std::mutex> hold(w.lock);
      w.words = std::move(words);
    }
    // Once a round has been written, the caller's reads race with the next ones.
    const uint64_t seen = w.rounds.load();
    while (w.rounds.load() < seen + 2) std::this_thread::yield();
    active_ = true;
  }
  ~RacingBytes() {
    if (!active_) return;
    Writer& w = TheWriter();
    std::lock_guard<std::mutex> hold(w.lock);
    w.words.clear();
  }
  RacingBytes(const RacingBytes&) = delete;
  RacingBytes& operator=(const RacingBytes&) = delete;

 private:
  struct Word {
    uint32_t* at;
    uint32_t first;
    uint32_t second;
  };
  struct Writer {
    std::mutex lock;
    std::vector<Word> words;  // empty: nothing to write
    std::atomic<uint64_t> rounds{0};
  };

  // Lives as long as the process; its thread never ends.
  static Writer& TheWriter() {
    static Writer* writer = [] {
      auto* w = new Writer;
      std::thread([w] {
        for (;;) {
          bool idle = false;
          {
            std::lock_guard<std::mutex> hold(w->lock);
            idle = w->words.empty();
            for (bool second : {false, true}) {
              for (const Word& word : w->words) {
                std::atomic_ref<uint32_t>(*word.at).store(second ? word.second : word.first,
                                                          std::memory_order_relaxed);
              }
            }
          }
          w->rounds.fetch_add(1);
          if (idle) std::this_thread::yield();  // between records: give the reader the CPU
        }
      }).detach();
      return w;
    }();
    return *writer;
  }

  bool active_ = false;
};

}  // namespace qbxfuzz
