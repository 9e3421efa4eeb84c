#include "host/robot/trace_writer.h"

#include <algorithm>
#include <charconv>
#include <cstring>

namespace host::robot {

namespace {
constexpr size_t kNumberRoom = 21;  // a comma and the digits of any 64-bit number
}  // namespace

char* TraceWriter::Room(size_t bytes) {
  if (used_ + bytes > record_.size()) record_.resize(std::max(2 * record_.size(), used_ + bytes));
  return record_.data() + used_;
}

TraceWriter& TraceWriter::Begin(int64_t tick, std::string_view kind) {
  used_ = 0;
  char* at = Room(kNumberRoom + kind.size());
  at = std::to_chars(at, at + kNumberRoom, tick).ptr;
  *at++ = ',';
  std::memcpy(at, kind.data(), kind.size());
  used_ = static_cast<size_t>(at + kind.size() - record_.data());
  return *this;
}

TraceWriter& TraceWriter::Add(int64_t value) {
  char* at = Room(kNumberRoom);
  *at++ = ',';
  const char* end = std::to_chars(at, at + kNumberRoom - 1, value).ptr;
  used_ = static_cast<size_t>(end - record_.data());
  return *this;
}

TraceWriter& TraceWriter::Add(std::string_view text) {
  char* at = Room(1 + text.size());
  *at++ = ',';
  std::memcpy(at, text.data(), text.size());
  used_ += 1 + text.size();
  return *this;
}

// Straight into the stream's buffer: a record needs none of the stream's formatting state.
void TraceWriter::End() {
  *Room(1) = '\n';
  ++used_;
  if (out_) out_->rdbuf()->sputn(record_.data(), static_cast<std::streamsize>(used_));
}

void TraceWriter::WriteLine(std::string_view line) {
  used_ = 0;
  std::memcpy(Room(line.size()), line.data(), line.size());
  used_ = line.size();
  End();
}

}  // namespace host::robot
