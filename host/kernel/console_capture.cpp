/*
 * Sends one object's console bytes to its file as they arrive, and gathers them in partial_ until
 * a line feed completes a line to show.
 */
#include "host/kernel/console_capture.h"

#include <cstring>

namespace host::kernel {

ConsoleCapture::ConsoleCapture(std::string name, const std::string& path, RunOutput& output,
                               std::function<void(const std::string&)> onLine)
    : name_(std::move(name)), path_(path), output_(output), onLine_(std::move(onLine)) {
  std::string error;
  if (!file_.Open(path, &error)) output_.Lost(name_ + ".console", path, error);
}

ConsoleCapture::~ConsoleCapture() { Finish(); }

void ConsoleCapture::Append(const char* text, size_t length) {
  // A failed write is reported, yet the lines are still shown.
  if (file_.IsOpen() && !file_.Append(text, length)) {
    output_.Lost(name_ + ".console", path_, std::strerror(file_.error()));
  }
  for (size_t i = 0; i < length; ++i) {
    if (text[i] == '\n') {
      output_.ShowLine(name_, partial_);
      if (onLine_) onLine_(partial_);
      partial_.clear();
    } else {
      partial_.push_back(text[i]);
    }
  }
}

void ConsoleCapture::Finish() {
  if (!partial_.empty()) output_.ShowLine(name_, partial_);
  // Cleared so that the destructor's Finish does not show the line again after an explicit call.
  partial_.clear();
}

}  // namespace host::kernel
