// One object's console output: kept byte for byte in OUTPUT/NAME.console and shown line by line
// on the kernel's output as "t=TIME [NAME] line", TIME the virtual time of the write.
#pragma once

#include <cstdint>
#include <cstdio>
#include <functional>
#include <string>

namespace host::kernel {

// The virtual time at the head of each line of the kernel's output: "t=11300ms", with the
// microseconds when there are any ("t=11300.125ms"). Trace tick k is virtual time 8k ms.
std::string VirtualTimeStamp(uint64_t us);

class ConsoleCapture {
 public:
  // `clockUs` is the kernel's virtual clock (none: time 0); `onLine` hears of every complete line.
  ConsoleCapture(std::string name, const std::string& path, const uint64_t* clockUs = nullptr,
                 std::function<void(const std::string&)> onLine = {});
  ~ConsoleCapture();
  ConsoleCapture(const ConsoleCapture&) = delete;
  ConsoleCapture& operator=(const ConsoleCapture&) = delete;

  // False when the console file could not be made: the object's output is shown but not kept.
  bool ok() const { return file_ != nullptr; }
  void Append(const char* text, size_t length);
  // Shows a last line that has no line feed.
  void Finish();

 private:
  void Show(const std::string& line) const;

  std::string name_;
  std::string partial_;
  FILE* file_;
  const uint64_t* clockUs_;
  std::function<void(const std::string&)> onLine_;
};

}  // namespace host::kernel
