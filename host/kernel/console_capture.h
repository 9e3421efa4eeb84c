// One object's console output: kept byte for byte in OUTPUT/NAME.console and shown line by line
// on the kernel's output as "[NAME] line".
#pragma once

#include <cstdio>
#include <string>

namespace host::kernel {

class ConsoleCapture {
 public:
  ConsoleCapture(std::string name, const std::string& path);
  ~ConsoleCapture();
  ConsoleCapture(const ConsoleCapture&) = delete;
  ConsoleCapture& operator=(const ConsoleCapture&) = delete;

  void Append(const char* text, size_t length);
  // Shows a last line that has no line feed.
  void Finish();

 private:
  std::string name_;
  std::string partial_;
  FILE* file_;
};

}  // namespace host::kernel
