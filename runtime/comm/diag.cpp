#include "runtime/comm/diag.h"

#include "runtime/kernel/kernel_calls.h"

namespace qbx {

void ConsoleWrite(std::string_view text) {
  if (text.empty()) return;
  zelko::ConsoleBlock block{0, const_cast<char*>(text.data()), text.size()};
  zelko::Exec(zelko::kTrapSpaceConsole, zelko::kTrapConsoleWrite, &block);
}

}  // namespace qbx
