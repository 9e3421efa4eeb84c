// The file the simulated robot's trace goes to. What is written collects in memory and reaches the
// file only when the stream is flushed, all of it in one go; the trace is written record by record
// (trace_writer.h) and flushed between records, so the file holds whole records only, however the
// process ends. The host flushes after every sensor frame, at Stop and when the kernel goes away.
#pragma once

#include <streambuf>
#include <string>
#include <vector>

namespace host::robot {

class TraceFile : public std::streambuf {
 public:
  TraceFile() = default;
  TraceFile(const TraceFile&) = delete;
  TraceFile& operator=(const TraceFile&) = delete;
  ~TraceFile() override;

  // Creates or empties the file; false when it cannot be opened.
  bool Open(const std::string& path);
  bool IsOpen() const { return fd_ >= 0; }
  // The error of the first write the file did not take (errno), 0 while every write went through.
  int WriteError() const { return writeError_; }

 protected:
  std::streamsize xsputn(const char* bytes, std::streamsize count) override;
  int_type overflow(int_type c) override;
  int sync() override;

 private:
  int fd_ = -1;
  int writeError_ = 0;
  std::vector<char> pending_;
};

}  // namespace host::robot
