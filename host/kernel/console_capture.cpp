#include "host/kernel/console_capture.h"

namespace host::kernel {

std::string VirtualTimeStamp(uint64_t us) {
  std::string text = "t=" + std::to_string(us / 1000);
  if (us % 1000 != 0) {
    char fraction[8];
    std::snprintf(fraction, sizeof fraction, ".%03u", static_cast<unsigned>(us % 1000));
    text += fraction;
  }
  return text + "ms";
}

ConsoleCapture::ConsoleCapture(std::string name, const std::string& path, const uint64_t* clockUs,
                               std::function<void(const std::string&)> onLine)
    : name_(std::move(name)),
      file_(std::fopen(path.c_str(), "wbe")),  // close-on-exec
      clockUs_(clockUs),
      onLine_(std::move(onLine)) {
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
      Show(partial_);
      if (onLine_) onLine_(partial_);
      partial_.clear();
    } else {
      partial_.push_back(text[i]);
    }
  }
}

void ConsoleCapture::Finish() {
  if (!partial_.empty()) Show(partial_);
  partial_.clear();
}

void ConsoleCapture::Show(const std::string& line) const {
  std::printf("%s [%s] %s\n", VirtualTimeStamp(clockUs_ != nullptr ? *clockUs_ : 0).c_str(),
              name_.c_str(), line.c_str());
}

}  // namespace host::kernel
