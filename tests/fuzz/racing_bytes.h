// The racing-writer mode of the drivers of shared-memory readers, on when QBX_FUZZ_RACE=1 is in
// the environment: while a reader checks and uses a record in a peer's region, a thread of the
// driver flips up to four words of the record (places and values from the input) between what
// they were and what the input says, as a peer writing its region at the same time would. A reader
// that checks one read of a word and uses another then reads where its check did not look, which
// the address sanitizer reports. Off, it takes nothing from the input and starts no thread.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <vector>

#include "tests/fuzz/fuzz_input.h"
#include "tests/support/racing_writer.h"

namespace qbxfuzz {

inline bool Racing() {
  static const bool on = [] {
    const char* value = std::getenv("QBX_FUZZ_RACE");
    return value != nullptr && std::strcmp(value, "1") == 0;
  }();
  return on;
}

// Races with what runs while it is in scope; `bytes` must outlive it and be 4-byte aligned.
class RacingBytes {
 public:
  RacingBytes(FuzzInput& in, uint8_t* bytes, size_t size) {
    if (!Racing() || size < 4) return;
    std::vector<qbxtest::RacingWriter::Word> words;
    for (int n = 1 + in.Byte() % 4; n > 0; --n) {
      auto* word = reinterpret_cast<uint32_t*>(bytes + ((in.Half() % size) & ~size_t{3}));
      uint32_t now;
      std::memcpy(&now, word, sizeof now);
      words.emplace_back(word, now, static_cast<uint32_t>(in.Word()));
    }
    writer_ = std::make_unique<qbxtest::RacingWriter>(std::move(words));
    writer_->AwaitFirstRound();
  }

 private:
  std::unique_ptr<qbxtest::RacingWriter> writer_;
};

}  // namespace qbxfuzz
