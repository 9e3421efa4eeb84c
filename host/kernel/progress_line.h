// A line on the terminal that shows a run going on: its virtual time, its frames (8 ms ticks) and
// the size of the robot's trace, rewritten in place once a second of wall time,
//
//   zelko: 12000 ms of virtual time, 1500 frames, trace 3.2 MB
//
// on the standard error while it is a terminal, from the start of a real-time run or once a fast
// run has taken more than two seconds; erased when the run ends. Nothing is written when the
// standard error is not a terminal, so a run's output files and pipes stay as they were.
#pragma once

#include <cstdint>
#include <string>

namespace host::kernel {

// The line's text at virtual time `us` with a trace of `traceBytes` (-1: no trace yet).
std::string ProgressText(uint64_t us, int64_t traceBytes);

class ProgressLine {
 public:
  // From the start of the run's clock; `terminal` says whether the standard error is one.
  void Start(const std::string& tracePath, bool realtime, bool terminal);
  // Shows the line when it is due; cheap when it is not.
  void Tick(uint64_t us);
  // Erases the line when one was shown.
  void End();

 private:
  std::string tracePath_;
  bool active_ = false;
  bool realtime_ = false;
  bool shown_ = false;
  uint64_t startNs_ = 0;
  uint64_t nextNs_ = 0;
};

// Whether the standard error is a terminal.
bool ErrorIsTerminal();

}  // namespace host::kernel
