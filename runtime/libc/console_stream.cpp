/*
 * Sends text to the console through rtsysWrite on two separate paths: a stream that gathers
 * characters in a buffer, and a printf that writes at once. Text still pending in the stream
 * therefore comes out after a later ConsolePrintf.
 */
#include "runtime/libc/console_stream.h"

#include <cstdarg>
#include <cstdio>
#include <streambuf>
#include <vector>

#include "runtime/startup/rtsys_console.h"

namespace {

// No put area is ever set, so each character reaches overflow.
class ConsoleBuffer final : public std::streambuf {
 protected:
  int_type overflow(int_type c) override {
    // End of file carries no character to store; not_eof reports success.
    if (traits_type::eq_int_type(c, traits_type::eof())) return traits_type::not_eof(c);
    pending_.push_back(traits_type::to_char_type(c));
    if (c == '\n' || pending_.size() >= 256) Flush();
    return c;
  }
  int sync() override {
    Flush();
    return 0;
  }

 private:
  void Flush() {
    if (!pending_.empty()) rtsysWrite(0, pending_.data(), pending_.size());
    pending_.clear();
  }
  std::vector<char> pending_;
};

}  // namespace

std::ostream& ConsoleOut() {
  static ConsoleBuffer buffer;
  static std::ostream stream(&buffer);
  return stream;
}

int ConsolePrintf(const char* format, ...) {
  va_list args;
  va_start(args, format);
  va_list again;
  // The first vsnprintf uses up args, so a second pass needs its own copy.
  va_copy(again, args);
  char small[512];
  int n = std::vsnprintf(small, sizeof small, format, args);
  va_end(args);
  if (n < 0) {
    va_end(again);
    return n;
  }
  // A length of 511 still fits with its terminator; 512 takes the second pass.
  if (static_cast<size_t>(n) < sizeof small) {
    rtsysWrite(0, small, static_cast<size_t>(n));
  } else {
    std::vector<char> big(static_cast<size_t>(n) + 1);
    std::vsnprintf(big.data(), big.size(), format, again);
    rtsysWrite(0, big.data(), static_cast<size_t>(n));
  }
  va_end(again);
  return n;
}
