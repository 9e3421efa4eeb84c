// Console lines by which a robot object says that it could not set itself up and goes on without
// what it lacks. Kinex reads its base postures when its motions are registered; when the file is
// missing or its first row is incomplete it prints its failure line, takes a default row and runs
// on, as its own code says. The kernel counts the run as failed and names the object and its line
// in the summary. (A base posture that no engine registered is no such line: on a QBX-120 the
// shipped row names a tail posture that a robot without a tail never has, and the row still serves
// the head and the legs.)
#pragma once

#include <string_view>

namespace host::kernel {

bool IsFailureLine(std::string_view line);

}  // namespace host::kernel
