// Boot texts of the communication system tests: the service manager and the system logger with
// the test pairs of src_dst.cfg, then the test objects.
#pragma once

#include <string>
#include <vector>

#include "tests/support/system_boot.h"

namespace commtest {

using Lines = std::vector<std::string>;

inline qbxtest::BootRun Boot(const std::string& objects,
                             const std::string& config = "src_dst.cfg") {
  return qbxtest::BootSystem("connections {source}/tests/system/comm/" + config +
                             "\n"
                             "root {source}/tests/system/comm\n"
                             "program OServiceManager OServiceManager\n"
                             "program OSystemLogger OSystemLogger\n" +
                             objects);
}

// The console lines of an object that begin with a prefix.
inline Lines Starting(const qbxtest::BootRun& run, const std::string& name,
                      const std::string& prefix) {
  Lines out;
  for (const std::string& line : run.Console(name)) {
    if (line.rfind(prefix, 0) == 0) out.push_back(line);
  }
  return out;
}

}  // namespace commtest
