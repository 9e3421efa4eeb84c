#include "host/robot/trace_file.h"

#include <cstring>

namespace host::robot {

TraceFile::~TraceFile() { sync(); }

bool TraceFile::Open(const std::string& path) {
  pending_.clear();
  pending_.reserve(64 * 1024);
  path_ = path;
  failure_.clear();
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
  if (!pending_.empty() && file_.IsOpen() && !file_.Append(pending_.data(), pending_.size()))
    failure_ = path_ + ": " + std::strerror(file_.error());
  pending_.clear();
  return 0;
}

}  // namespace host::robot
