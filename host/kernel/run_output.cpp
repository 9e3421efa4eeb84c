/*
 * Collects text for the standard output in pending_ and writes it piece by piece, while each log
 * line also goes straight to kernel.log. Log and ShowLine both pass through Show, which decides
 * when WriteOut empties the buffer. A failure on either output ends in Lost, which calls Log again
 * to report it; this recursion ends because Lost records the name, and WriteOut sets stdoutLost_,
 * before that call.
 */
#include "host/kernel/run_output.h"

#include <limits.h>
#include <poll.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>

#include "host/kernel/signals.h"

namespace host::kernel {

namespace {
constexpr const char* kStandardOutput = "standard output";

// The byte must come in unsigned: as a signed char, 0xc3 would be negative and count as a control.
bool IsControl(unsigned char c) { return (c < 0x20 && c != '\t') || c == 0x7f; }

void AppendHex(std::string& text, unsigned char c) {
  char hex[5];
  std::snprintf(hex, sizeof hex, "\\x%02x", c);
  text += hex;
}
}  // namespace

std::string VirtualTimeStamp(uint64_t us) {
  std::string text = "t=" + std::to_string(us / 1000);
  if (us % 1000 != 0) {
    char fraction[8];
    // Padded to three digits: 5007 us gives "t=5.007ms", which would read 5.7 without the zeros.
    std::snprintf(fraction, sizeof fraction, ".%03u", static_cast<unsigned>(us % 1000));
    text += fraction;
  }
  return text + "ms";
}

std::string EscapeControls(std::string_view line) {
  std::string shown;
  shown.reserve(line.size());
  for (size_t i = 0; i < line.size(); ++i) {
    const auto c = static_cast<unsigned char>(line[i]);
    // At the last byte `next` is 0, so a lone 0xc2 ending the line is kept as it is.
    const auto next = i + 1 < line.size() ? static_cast<unsigned char>(line[i + 1]) : 0;
    if (c == 0xc2 && next >= 0x80 && next <= 0x9f) {  // U+0080 to U+009F
      AppendHex(shown, c);
      AppendHex(shown, next);
      ++i;
    } else if (IsControl(c)) {
      AppendHex(shown, c);
    } else {
      shown.push_back(static_cast<char>(c));
    }
  }
  return shown;
}

bool RunOutput::OpenLog(const std::string& directory, std::string* error) {
  logPath_ = directory + "/kernel.log";
  std::string why;
  if (log_.Open(logPath_, &why)) return true;
  *error = logPath_ + ": " + why;
  return false;
}

void RunOutput::Log(const std::string& line) {
  Show(Stamp() + " zelko: " + line + "\n");
  const std::string text = line + "\n";
  // If Show has just lost the standard output, the report of that loss is already in kernel.log,
  // ahead of this line.
  if (log_.IsOpen() && !log_.Append(text.data(), text.size())) {
    Lost("kernel.log", logPath_, std::strerror(log_.error()));
  }
}

void RunOutput::ShowLine(const std::string& name, const std::string& line) {
  Show(Stamp() + " [" + name + "] " + EscapeControls(line) + "\n");
}

void RunOutput::Show(std::string_view text) {
  if (stdoutLost_) return;
  pending_.append(text);
  if (terminal_ < 0) terminal_ = isatty(STDOUT_FILENO) ? 1 : 0;
  // On a terminal, text without a final newline stays in pending_ until a later text ends the line
  // or the buffer reaches PIPE_BUF.
  const bool lineDone = terminal_ == 1 && !text.empty() && text.back() == '\n';
  if (lineDone || pending_.size() >= PIPE_BUF) WriteOut();
}

void RunOutput::Flush() { WriteOut(); }

void RunOutput::WriteOut() {
  size_t done = 0;
  std::string why;
  while (done < pending_.size() && why.empty()) {
    if (!AwaitRoom(&why)) break;
    const size_t piece = std::min<size_t>(pending_.size() - done, PIPE_BUF);
    // Called directly: an interrupted write goes back to the wait for room, which notices a signal.
    const ssize_t n = write(STDOUT_FILENO, pending_.data() + done, piece);
    if (n > 0) {
      done += static_cast<size_t>(n);
    } else if (n == 0 || errno != EINTR) {
      // A write that takes nothing counts as an I/O error, since trying again could loop without
      // end.
      why = n == 0 ? std::strerror(EIO) : std::strerror(errno);
    }
  }
  pending_.clear();
  if (why.empty()) return;
  stdoutLost_ = true;  // first: the report of the loss is not written there again
  Lost(kStandardOutput, kStandardOutput, why);
}

bool RunOutput::AwaitRoom(std::string* why) const {
  for (;;) {
    // Read anew on each pass: a signal caught during an unlimited poll fails it with EINTR, and
    // the next poll then has the time limit.
    const int signal = InterruptSignal();
    pollfd out{STDOUT_FILENO, POLLOUT, 0};
    // Called directly: an interrupted wait comes back here to look for the signal.
    const int ready = poll(&out, 1, signal != 0 ? kRoomAfterSignalMs : -1);
    if (ready > 0) return true;  // room, or an error the write tells
    if (ready == 0) {
      *why = "no room within " + std::to_string(kRoomAfterSignalMs) + " ms of signal " +
             std::to_string(signal);
      return false;
    }
    if (errno != EINTR) {
      *why = std::strerror(errno);
      return false;
    }
  }
}

void RunOutput::Lost(const std::string& name, const std::string& path, const std::string& reason) {
  if (std::find(lost_.begin(), lost_.end(), name) != lost_.end()) return;
  lost_.push_back(name);  // first, so that a failure while reporting it is not reported again
  const std::string line = "cannot write " + path + ": " + reason;
  std::fprintf(stderr, "zelko: %s\n", line.c_str());
  Log(line);
}

std::vector<std::string> RunOutput::Incomplete() const {
  std::vector<std::string> clauses;
  for (const auto& name : lost_) clauses.push_back(name + " incomplete");
  return clauses;
}

}  // namespace host::kernel
