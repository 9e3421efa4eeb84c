/*
 * Writes text to console descriptor 0 in one call, skipping empty text.
 */
#include "runtime/comm/diag.h"

#include "runtime/startup/rtsys_console.h"

namespace qbx {

void ConsoleWrite(std::string_view text) {
  if (!text.empty()) rtsysWrite(0, text.data(), text.size());
}

}  // namespace qbx
