#include "host/robot/trace_file.h"

#include <cstring>

namespace host::robot {

TraceFile::~TraceFile() { sync(); }

bool TraceFile::Open(const std::string& path, uint64_t limitBytes) {
  pending_.clear();
  pending_.reserve(64 * 1024);
  path_ = path;
  failure_.clear();
  limit_ = limitBytes;
  written_ = 0;
  std::string error;
  if (!file_.Open(path, &error)) failure_ = path + ": " + error;
  return failure_.empty();
}

std::streamsize TraceFile::xsputn(const char* bytes, std::streamsize count) {
  pending_.insert(pending_.end(), bytes, bytes + count);
  return count;
}

TraceFile::int_type TraceFile::overflow(int_type c) {
  if (!traits_type::eq_int_type(c, traits_type::eof()))
    pending_.push_back(traits_type::to_char_type(c));
  return traits_type::not_eof(c);
}

// Writes everything collected. A file that cannot take it keeps its whole records and takes
// nothing more; the robot runs on and reports the failure.
int TraceFile::sync() {
  if (!pending_.empty() && file_.IsOpen() && failure_.empty()) WriteOut();
  pending_.clear();
  return 0;
}

// pending_ holds whole records: at the limit it is cut after the last line feed that fits.
void TraceFile::WriteOut() {
  size_t take = pending_.size();
  const uint64_t room = limit_ - written_;
  const bool over = take > room;
  if (over) {
    const auto* end = static_cast<const char*>(memrchr(pending_.data(), '\n', room));
    take = end == nullptr ? 0 : static_cast<size_t>(end - pending_.data()) + 1;
  }
  if (take > 0 && !file_.Append(pending_.data(), take)) {
    failure_ = path_ + ": " + std::strerror(file_.error());
    return;
  }
  written_ += take;
  if (over) {
    failure_ = path_ + ": stopped at its limit of " + std::to_string(limit_) +
               " bytes (limit trace-bytes)";
  }
}

}  // namespace host::robot
