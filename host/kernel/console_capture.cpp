#include "host/kernel/console_capture.h"

namespace host::kernel {

ConsoleCapture::ConsoleCapture(std::string name, const std::string& path)
    : name_(std::move(name)), file_(std::fopen(path.c_str(), "wbe")) {  // close-on-exec
  if (file_ == nullptr) std::fprintf(stderr, "zelko: cannot write %s\n", path.c_str());
}

ConsoleCapture::~ConsoleCapture() {
  Finish();
  if (file_) std::fclose(file_);
}

void ConsoleCapture::Append(const char* text, size_t length) {
  if (file_) {
    std::fwrite(text, 1, length, file_);
    std::fflush(file_);
  }
  for (size_t i = 0; i < length; ++i) {
    if (text[i] == '\n') {
      std::printf("[%s] %s\n", name_.c_str(), partial_.c_str());
      partial_.clear();
    } else {
      partial_.push_back(text[i]);
    }
  }
}

void ConsoleCapture::Finish() {
  if (!partial_.empty()) std::printf("[%s] %s\n", name_.c_str(), partial_.c_str());
  partial_.clear();
}

}  // namespace host::kernel
