// What the kernel writes over a run: kernel.log, the lines of its standard output and, through
// ConsoleCapture, the objects' console files. Every write is checked. The first failure of each
// is reported once: "zelko: cannot write PATH: reason" on the standard error and, while kernel.log
// can still be written, the same line in it. The run's summary names every output that lost
// bytes ("kernel.log incomplete", "A.console incomplete", "standard output incomplete").
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "host/common/output_file.h"

namespace host::kernel {

// The virtual time at the head of each line of the kernel's output: "t=11300ms", with the
// microseconds when there are any ("t=11300.125ms"). Trace tick k is virtual time 8k ms.
std::string VirtualTimeStamp(uint64_t us);

class RunOutput {
 public:
  // The virtual clock that stamps each line of the standard output (none: time 0).
  void SetClock(const uint64_t* clockUs) { clockUs_ = clockUs; }
  // Opens DIRECTORY/kernel.log. False, with "PATH: reason" in `error`, when it cannot be written.
  bool OpenLog(const std::string& directory, std::string* error);
  // "t=TIME zelko: LINE" on the standard output, "LINE" in kernel.log.
  void Log(const std::string& line);
  // "t=TIME [NAME] LINE" on the standard output: a line of an object's console.
  void ShowLine(const std::string& name, const std::string& line);
  // Bytes for the standard output.
  void Show(std::string_view text);
  // Writes out what the standard output holds; a failure counts like any other.
  void Flush();
  // The output `name` (at `path`) lost bytes for `reason`; reported the first time.
  void Lost(const std::string& name, const std::string& path, const std::string& reason);
  // "NAME incomplete" for every output that lost bytes, in the order they failed.
  std::vector<std::string> Incomplete() const;

 private:
  host::OutputFile log_;
  std::string logPath_;
  std::vector<std::string> lost_;
  const uint64_t* clockUs_ = nullptr;

  std::string Stamp() const { return VirtualTimeStamp(clockUs_ != nullptr ? *clockUs_ : 0); }
};

}  // namespace host::kernel
