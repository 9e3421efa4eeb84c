// Reads a fuzz input front to back for the drivers that play a peer: bytes, words and
// length-prefixed blocks. Past the input's end every read yields zeros and empty blocks, so a
// driver's loop ends on Done().
#pragma once

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <vector>

namespace qbxfuzz {

class InputReader {
 public:
  InputReader(const uint8_t* data, size_t size) : data_(data), size_(size) {}

  bool Done() const { return pos_ >= size_; }
  uint8_t Byte() { return pos_ < size_ ? data_[pos_++] : 0; }
  uint16_t Half() { return static_cast<uint16_t>(Byte() | (Byte() << 8)); }
  uint32_t Word() { return Half() | (static_cast<uint32_t>(Half()) << 16); }

  // A block of up to max bytes; its length comes from the next two bytes.
  std::vector<uint8_t> Block(size_t max) {
    const size_t n = std::min<size_t>({Half(), max, Left()});
    std::vector<uint8_t> out(data_ + pos_, data_ + pos_ + n);
    pos_ += n;
    return out;
  }
  // Exactly n bytes, zero-padded past the input's end.
  std::vector<uint8_t> Fixed(size_t n) {
    std::vector<uint8_t> out(n, 0);
    const size_t take = std::min(n, Left());
    if (take > 0) std::memcpy(out.data(), data_ + pos_, take);
    pos_ += take;
    return out;
  }
  // Fills n bytes at out, zero-padded past the input's end.
  void Copy(void* out, size_t n) {
    if (n == 0) return;
    std::memset(out, 0, n);
    const size_t take = std::min(n, Left());
    if (take > 0) std::memcpy(out, data_ + pos_, take);
    pos_ += take;
  }
  // Everything not read yet.
  std::vector<uint8_t> Rest() {
    std::vector<uint8_t> out(data_ + std::min(pos_, size_), data_ + size_);
    pos_ = size_;
    return out;
  }

 private:
  size_t Left() const { return size_ - std::min(pos_, size_); }

  const uint8_t* data_;
  size_t size_;
  size_t pos_ = 0;
};

}  // namespace qbxfuzz
