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

// A text holding a separator, a quote or a line break is quoted, its quotes doubled (RFC 4180):
// a scenario event such as "ball ... colour=10,20,30" stays one field.
TraceWriter& TraceWriter::Add(std::string_view text) {
  if (text.find_first_of(",\"\r\n") == std::string_view::npos) {
    char* at = Room(1 + text.size());
    *at++ = ',';
    std::memcpy(at, text.data(), text.size());
    used_ += 1 + text.size();
    return *this;
  }
  const size_t quotes = static_cast<size_t>(std::count(text.begin(), text.end(), '"'));
  char* at = Room(3 + text.size() + quotes);
  *at++ = ',';
  *at++ = '"';
  for (char c : text) {
    if (c == '"') *at++ = '"';
    *at++ = c;
  }
  *at++ = '"';
  used_ = static_cast<size_t>(at - record_.data());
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
