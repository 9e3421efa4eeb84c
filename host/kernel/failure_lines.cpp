#include "host/kernel/failure_lines.h"

namespace host::kernel {

namespace {

// The texts as the objects print them, found anywhere in a line.
constexpr std::string_view kFailureTexts[] = {
    "fail to read base posture from file",  // Kinex: the base-posture file cannot be read
};

}  // namespace

bool IsFailureLine(std::string_view line) {
  for (std::string_view text : kFailureTexts) {
    if (line.find(text) != std::string_view::npos) return true;
  }
  return false;
}

}  // namespace host::kernel
