// What the kernel writes over a run: kernel.log, the lines of its standard output and, through
// ConsoleCapture, the objects' console files. Every write is checked. The first failure of each
// is reported once: "zelko: cannot write PATH: reason" on the standard error and, while kernel.log
// can still be written, the same line in it. The run's summary names every output that lost
// bytes ("kernel.log incomplete", "A.console incomplete", "standard output incomplete").
//
// The standard output is written by the kernel itself, a line at a time on a terminal and in
// pieces of PIPE_BUF bytes elsewhere, each piece only once poll has found room for it: a piece
// that finds room is taken without blocking, and the wait for room ends when a signal arrives.
// Once a signal has ended the run, room is waited for at most kRoomAfterSignalMs; a reader that
// takes nothing in that time (a pipe nobody reads, a terminal stopped by Ctrl-S) loses the rest:
// "cannot write standard output: no room within 1000 ms of signal 15". A reader that has gone
// (SIGPIPE is ignored) is reported at the first write that meets it: "... : Broken pipe".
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

// A console line as the terminal and run.txt show it: every control character but the tab, and
// the two bytes of a C1 control in UTF-8, written as \xHH ("\x1b[2J", a carriage return "\x0d"),
// so that no line can move the cursor, clear the screen or write over another line. The rest
// stays as it is (the console file keeps every byte).
std::string EscapeControls(std::string_view line);

// How long the standard output may take to find room once a signal has ended the run.
inline constexpr int kRoomAfterSignalMs = 1000;

class RunOutput {
 public:
  RunOutput() = default;
  RunOutput(const RunOutput&) = delete;
  RunOutput& operator=(const RunOutput&) = delete;
  ~RunOutput() { WriteOut(); }

  // The virtual clock that stamps each line of the standard output (none: time 0).
  void SetClock(const uint64_t* clockUs) { clockUs_ = clockUs; }
  // Opens DIRECTORY/kernel.log. False, with "PATH: reason" in `error`, when it cannot be written.
  bool OpenLog(const std::string& directory, std::string* error);
  // "t=TIME zelko: LINE" on the standard output, "LINE" in kernel.log.
  void Log(const std::string& line);
  // "t=TIME [NAME] LINE" on the standard output: a line of an object's console, escaped.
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
  std::string pending_;      // for the standard output, not yet written
  bool stdoutLost_ = false;  // nothing more is written to it
  int terminal_ = -1;        // whether the standard output is a terminal; -1 until known

  // Writes out what pending_ holds, as the standard output takes it.
  void WriteOut();
  // Waits for room in the standard output: false, with the reason, when none came.
  bool AwaitRoom(std::string* why) const;

  std::string Stamp() const { return VirtualTimeStamp(clockUs_ != nullptr ? *clockUs_ : 0); }
};

}  // namespace host::kernel
