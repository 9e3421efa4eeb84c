#include "host/kernel/run_output.h"

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>

namespace host::kernel {

namespace {
constexpr const char* kStandardOutput = "standard output";
}  // namespace

std::string VirtualTimeStamp(uint64_t us) {
  std::string text = "t=" + std::to_string(us / 1000);
  if (us % 1000 != 0) {
    char fraction[8];
    std::snprintf(fraction, sizeof fraction, ".%03u", static_cast<unsigned>(us % 1000));
    text += fraction;
  }
  return text + "ms";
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
  if (log_.IsOpen() && !log_.Append(text.data(), text.size())) {
    Lost("kernel.log", logPath_, std::strerror(log_.error()));
  }
}

void RunOutput::ShowLine(const std::string& name, const std::string& line) {
  Show(Stamp() + " [" + name + "] " + line + "\n");
}

void RunOutput::Show(std::string_view text) {
  if (std::fwrite(text.data(), 1, text.size(), stdout) != text.size()) {
    Lost(kStandardOutput, kStandardOutput, std::strerror(errno));
  }
}

void RunOutput::Flush() {
  if (std::fflush(stdout) != 0) Lost(kStandardOutput, kStandardOutput, std::strerror(errno));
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
