// The connection configuration: which subject service feeds which observer service. A text file,
// one pair a line, "SUBJECT.SERVICE.TYPE.S OBSERVER.SERVICE.TYPE.O"; '#' starts a comment.
#pragma once

#include <istream>
#include <string>
#include <vector>

namespace host::sysobj::servicemanager {

struct ConnectionPair {
  std::string subject;   // full service name of the subject, "Kinex.Move.KinexMessage.S"
  std::string observer;  // full service name of the observer
  int line = 0;          // line of the configuration
};

// The pairs in file order; each line that is not a pair, or repeats a pair of an earlier line,
// adds one text to errors and is left out. An error begins with "SOURCE:N: ", or "line N: " when
// no source is named; a line is quoted escaped (host/common/quote.h). A text without a pair and
// without an error (empty, or comments only) adds "SOURCE: names no subject and observer pair".
std::vector<ConnectionPair> ParseConnections(std::istream& in, std::vector<std::string>* errors,
                                             const std::string& source = "");

// The service part of a full service name: "Move" of "Kinex.Move.KinexMessage.S"; empty when the
// name has no such part.
std::string ServicePart(const std::string& name);

}  // namespace host::sysobj::servicemanager
