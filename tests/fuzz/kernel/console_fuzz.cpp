// A console line as the kernel shows it, on any bytes an object prints: no control character but
// the tab, and no C1 control in UTF-8, is left in it, and reading each \xHH back gives the line.
#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>

#include "host/kernel/run_output.h"

namespace {

// The line again: every "\xHH" the escape wrote read back as its byte. (A backslash the object
// printed stays as it was, so the line read back is the same only where it holds no "\x".)
std::string ReadBack(const std::string& shown) {
  std::string line;
  for (size_t i = 0; i < shown.size(); ++i) {
    if (shown.compare(i, 2, "\\x") == 0 && i + 4 <= shown.size()) {
      line.push_back(static_cast<char>(std::strtoul(shown.substr(i + 2, 2).c_str(), nullptr, 16)));
      i += 3;
    } else {
      line.push_back(shown[i]);
    }
  }
  return line;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::string_view line(reinterpret_cast<const char*>(data), size);
  const std::string shown = host::kernel::EscapeControls(line);
  for (size_t i = 0; i < shown.size(); ++i) {
    const auto c = static_cast<unsigned char>(shown[i]);
    if ((c < 0x20 && c != '\t') || c == 0x7f) std::abort();
    const auto next = i + 1 < shown.size() ? static_cast<unsigned char>(shown[i + 1]) : 0;
    if (c == 0xc2 && next >= 0x80 && next <= 0x9f) std::abort();
  }
  if (line.find("\\x") == std::string_view::npos && ReadBack(shown) != line) std::abort();
  return 0;
}
