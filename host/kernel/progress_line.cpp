#include "host/kernel/progress_line.h"

#include <sys/stat.h>
#include <time.h>
#include <unistd.h>

#include <cstdio>

#include "host/common/posix_call.h"

namespace host::kernel {
namespace {

constexpr uint64_t kSecondNs = 1000000000ull;
// A fast run shows the line only once it has taken this long: a short one ends before.
constexpr uint64_t kFastRunQuietNs = 2 * kSecondNs;
constexpr uint64_t kFrameUs = 8000;

uint64_t MonotonicNs() {
  timespec t{};
  clock_gettime(CLOCK_MONOTONIC, &t);
  return static_cast<uint64_t>(t.tv_sec) * kSecondNs + static_cast<uint64_t>(t.tv_nsec);
}

void WriteError(const std::string& text) {
  // The terminal is a courtesy: a line it does not take changes nothing of the run.
  // A line the standard error cannot take cannot be reported there either.
  (void)QBX_POSIX_TRY(write(STDERR_FILENO, text.data(), text.size()));
}

}  // namespace

std::string ProgressText(uint64_t us, int64_t traceBytes) {
  std::string text = "zelko: " + std::to_string(us / 1000) + " ms of virtual time, " +
                     std::to_string(us / kFrameUs) + " frames, ";
  if (traceBytes < 0) return text + "no trace";
  char size[32];
  std::snprintf(size, sizeof size, "trace %.1f MB", static_cast<double>(traceBytes) / 1e6);
  return text + size;
}

bool ErrorIsTerminal() { return isatty(STDERR_FILENO) == 1; }

void ProgressLine::Start(const std::string& tracePath, bool realtime, bool terminal) {
  tracePath_ = tracePath;
  active_ = terminal;
  realtime_ = realtime;
  startNs_ = MonotonicNs();
  nextNs_ = startNs_ + (realtime ? 0 : kFastRunQuietNs);
}

void ProgressLine::Tick(uint64_t us) {
  if (!active_) return;
  const uint64_t now = MonotonicNs();
  if (now < nextNs_) return;
  nextNs_ = now + kSecondNs;
  struct stat info {};
  const int64_t bytes =
      QBX_POSIX_TRY(stat(tracePath_.c_str(), &info)) == 0 ? static_cast<int64_t>(info.st_size) : -1;
  // Back to the line's start, the text, and the rest of a longer line before it cleared. Appended
  // piece by piece: g++ -O3 takes "\r" + a string for a copy that may overlap (-Wrestrict).
  std::string line = "\r";
  line += ProgressText(us, bytes);
  line += "\033[K";
  WriteError(line);
  shown_ = true;
}

void ProgressLine::End() {
  if (shown_) WriteError("\r\033[K");
  shown_ = false;
  active_ = false;
}

}  // namespace host::kernel
