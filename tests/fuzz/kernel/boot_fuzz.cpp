// The boot description parser on any text: it accepts or refuses with a line number, and an error
// never quotes more than 200 characters of the file.
#include <cstdint>
#include <cstdlib>
#include <string>

#include "host/kernel/boot_description.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::string text(reinterpret_cast<const char*>(data), size);
  host::kernel::BootDescription boot;
  std::string error;
  if (host::kernel::ParseBootDescription(text, "/boot", "/bin", &boot, &error)) {
    if (boot.watchdogSeconds == 0) std::abort();
  } else if (error.empty() || error.size() > 2 * host::kernel::kQuoteLimit + 100) {
    std::abort();
  }
  return 0;
}
