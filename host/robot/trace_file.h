// The file the simulated robot's trace goes to. What is written collects in memory and reaches the
// file only when the stream is flushed, all of it in one go; the trace is written record by record
// (trace_writer.h) and flushed between records, so the file holds whole records only, however the
// process ends. The host flushes after every sensor frame, at Stop and when the kernel goes away
// (and, inside the kernel's process, after every invocation).
//
// The file is opened and written as an output file of the run (host/common/output_file.h): no link
// is followed, and a write that fails (a full disk, a file-size limit) leaves the file on its last
// whole record and stops the trace; `failure()` then says why, for the robot to report. The trace
// has a size limit in bytes: the records that would cross it are not written, the file ends on the
// last whole record within it and the trace stops, reported the same way ("PATH: stopped at its
// limit of N bytes (limit trace-bytes)").
#pragma once

#include <cstdint>
#include <limits>

#include <streambuf>
#include <string>
#include <vector>

#include "host/common/output_file.h"

namespace host::robot {

class TraceFile : public std::streambuf {
 public:
  TraceFile() = default;
  TraceFile(const TraceFile&) = delete;
  TraceFile& operator=(const TraceFile&) = delete;
  ~TraceFile() override;

  // Creates or empties the file, to take at most `limitBytes`; false when it cannot be written
  // (failure() says why).
  bool Open(const std::string& path, uint64_t limitBytes = std::numeric_limits<uint64_t>::max());
  bool IsOpen() const { return file_.IsOpen(); }
  // "PATH: reason" once the file could not be opened or a write to it failed; empty before.
  const std::string& failure() const { return failure_; }

 protected:
  std::streamsize xsputn(const char* bytes, std::streamsize count) override;
  int_type overflow(int_type c) override;
  int sync() override;

 private:
  host::OutputFile file_;
  std::string path_;
  std::string failure_;
  std::vector<char> pending_;
  uint64_t limit_ = 0;
  uint64_t written_ = 0;  // never above limit_

  // Writes out pending_'s whole records that fit within the limit.
  void WriteOut();
};

}  // namespace host::robot
