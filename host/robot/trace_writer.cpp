#include "host/robot/trace_writer.h"

#include <charconv>

namespace robot {

TraceWriter& TraceWriter::Begin(int64_t tick, std::string_view kind) {
  record_.clear();
  char digits[24];
  record_.append(digits, std::to_chars(digits, digits + sizeof digits, tick).ptr);
  record_ += ',';
  record_.append(kind);
  return *this;
}

TraceWriter& TraceWriter::Add(int64_t value) {
  char digits[24];
  record_ += ',';
  record_.append(digits, std::to_chars(digits, digits + sizeof digits, value).ptr);
  return *this;
}

TraceWriter& TraceWriter::Add(std::string_view text) {
  record_ += ',';
  record_.append(text);
  return *this;
}

void TraceWriter::End() {
  record_ += '\n';
  if (out_) out_->write(record_.data(), static_cast<std::streamsize>(record_.size()));
}

void TraceWriter::WriteLine(std::string_view line) {
  record_.assign(line);
  record_ += '\n';
  if (out_) out_->write(record_.data(), static_cast<std::streamsize>(record_.size()));
}

}  // namespace robot
