// Reads a fuzz input front to back; past its end every read yields zeros, so a driver never has to
// check for the end before it takes a byte.
#pragma once

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <vector>

namespace qbxfuzz {

class FuzzInput {
 public:
  FuzzInput(const uint8_t* data, size_t size) : data_(data), size_(size) {}
  bool Done() const { return pos_ >= size_; }
  uint8_t Byte() { return pos_ < size_ ? data_[pos_++] : 0; }
  int32_t Word() {
    uint32_t w = 0;
    for (int i = 0; i < 4; ++i) w |= uint32_t{Byte()} << (8 * i);
    return static_cast<int32_t>(w);
  }
  // Fills `out` from the input; what the input lacks stays zero.
  void Bytes(void* out, size_t n) {
    if (n == 0) return;
    std::memset(out, 0, n);
    const size_t take = std::min(n, size_ - std::min(pos_, size_));
    if (take > 0) std::memcpy(out, data_ + pos_, take);
    pos_ += take;
  }
  uint16_t Half() { return static_cast<uint16_t>(Byte() | (Byte() << 8)); }
  // A block of up to max bytes; its length comes from the next two bytes.
  std::vector<uint8_t> Block(size_t max) {
    const size_t n = std::min<size_t>({Half(), max, size_ - std::min(pos_, size_)});
    std::vector<uint8_t> out(data_ + pos_, data_ + pos_ + n);
    pos_ += n;
    return out;
  }
  // Exactly n bytes, zero-padded past the input's end.
  std::vector<uint8_t> Fixed(size_t n) {
    std::vector<uint8_t> out(n, 0);
    Bytes(out.data(), n);
    return out;
  }
  // One of `n` choices.
  template <class T, size_t N>
  const T& Pick(const T (&choices)[N]) {
    return choices[Byte() % N];
  }

 private:
  const uint8_t* data_;
  size_t size_;
  size_t pos_ = 0;
};

}  // namespace qbxfuzz
