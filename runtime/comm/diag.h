// Diagnostic lines of the runtime classes. A Diag collects one message (one or more lines, each
// ended by '\n') and writes it to the console output stream in one piece when it goes out of scope.
#pragma once

#include <sstream>
#include <string_view>

#include "runtime/comm/service_entry_print.h"

namespace qbx {

// Writes bytes to the object's console (descriptor 0 of the console trap).
void ConsoleWrite(std::string_view text);

class Diag {
 public:
  Diag() = default;
  Diag(const Diag&) = delete;
  Diag& operator=(const Diag&) = delete;
  ~Diag() { ConsoleWrite(out_.str()); }

  template <typename T>
  Diag& operator<<(const T& value) {
    out_ << value;
    return *this;
  }

 private:
  std::ostringstream out_;
};

}  // namespace qbx
