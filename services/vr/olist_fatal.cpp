#include <cstring>

#include "runtime/kernel/kernel_calls.h"
#include "services/vr/olist.h"

namespace {

void ConsoleText(const char* text) {
  zelko::ConsoleBlock block{0, const_cast<char*>(text), std::strlen(text)};
  _Exec(zelko::kTrapSpaceConsole, zelko::kTrapConsoleWrite, &block);
}

void FatalLine(const char* text) {
  ConsoleText("### FATAL ERROR ### ");
  ConsoleText(text);
  ConsoleText("\n");
}

}  // namespace

// Dereferencing an iterator that belongs to no list is a programming error; it is reported on the
// console and the caller gets a zero element so that the object keeps running.
void OListFatal(const char* where, const char* what) {
  FatalLine(where);
  FatalLine(what);
  FatalLine("EXCEPTION ...");
}
