// One object's console output: kept byte for byte in OUTPUT/NAME.console and shown line by line
// on the kernel's output as "[NAME] line". A console file that cannot be made or written is
// reported through the run's output (run_output.h); what was written of it stays, on whole lines.
#pragma once

#include <string>

#include "host/common/output_file.h"
#include "host/kernel/run_output.h"

namespace host::kernel {

class ConsoleCapture {
 public:
  ConsoleCapture(std::string name, const std::string& path, RunOutput& output);
  ~ConsoleCapture();
  ConsoleCapture(const ConsoleCapture&) = delete;
  ConsoleCapture& operator=(const ConsoleCapture&) = delete;

  void Append(const char* text, size_t length);
  // Shows a last line that has no line feed.
  void Finish();

 private:
  std::string name_;
  std::string path_;
  std::string partial_;
  RunOutput& output_;
  host::OutputFile file_;
};

}  // namespace host::kernel
