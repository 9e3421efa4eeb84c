// One object's console output: kept byte for byte in OUTPUT/NAME.console and shown line by line
// on the kernel's output as "t=TIME [NAME] line", TIME the virtual time of the write. A console
// file that cannot be made or written is reported through the run's output (run_output.h); what
// was written of it stays, on whole lines.
#pragma once

#include <functional>
#include <string>

#include "host/common/output_file.h"
#include "host/kernel/run_output.h"

namespace host::kernel {

class ConsoleCapture {
 public:
  // `onLine` hears of every complete line.
  ConsoleCapture(std::string name, const std::string& path, RunOutput& output,
                 std::function<void(const std::string&)> onLine = {});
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
  std::function<void(const std::string&)> onLine_;
};

}  // namespace host::kernel
