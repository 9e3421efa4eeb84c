#include "host/robot/trace_file.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>

namespace host::robot {

TraceFile::~TraceFile() {
  sync();
  if (fd_ >= 0) close(fd_);
}

bool TraceFile::Open(const std::string& path) {
  if (fd_ >= 0) close(fd_);
  pending_.clear();
  pending_.reserve(64 * 1024);
  writeError_ = 0;
  fd_ = open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0666);
  return fd_ >= 0;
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

// Writes everything collected. A file that cannot take it any more loses the rest; the robot
// runs on and says so at its end (WriteError).
int TraceFile::sync() {
  size_t done = 0;
  while (fd_ >= 0 && done < pending_.size()) {
    const ssize_t n = write(fd_, pending_.data() + done, pending_.size() - done);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) {
      if (writeError_ == 0) writeError_ = n < 0 ? errno : ENOSPC;
      break;
    }
    done += static_cast<size_t>(n);
  }
  pending_.clear();
  return 0;
}

}  // namespace host::robot
