/*
 * Fills a line buffer from descriptor 0 one character at a time, and reads the next line only once
 * the current one is handed out.
 */
#include "runtime/startup/console_line.h"

#include "runtime/startup/rtsys_console.h"

namespace {
constexpr char kBackspace = 8;
constexpr char kLineFeed = 10;
}  // namespace

void ConsoleLine::ReadLine() {
  position_ = 0;
  length_ = 0;
  while (length_ < kCapacity) {
    char c;
    // Characters read before the end of input or an error stay in the line and are still
    // delivered.
    if (rtsysRead(0, &c, 1) <= 0) return;
    if (c == kBackspace) {
      if (length_ > 0) --length_;
      continue;
    }
    line_[length_++] = c;
    if (c == kLineFeed) return;
  }
}

int32_t ConsoleLine::ReadChar(char* out) {
  if (position_ >= length_) ReadLine();
  if (length_ <= 0) return 0;
  *out = line_[position_++];
  return 1;
}

ConsoleLine& TheConsoleLine() {
  static ConsoleLine line;
  return line;
}
