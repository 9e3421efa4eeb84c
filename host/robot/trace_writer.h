// The simulated robot's trace records: each record is put together in memory, numbers in decimal
// and fields separated by commas, and written to the stream in one piece with its line feed, so the
// stream never holds part of a record. The file is CSV as RFC 4180 has it: a text field that holds
// a comma, a quote or a line break is put in quotes, each quote in it doubled.
//
//   trace.Begin(tick, "play").Add(locator).Add(command).End();
#pragma once

#include <cstdint>
#include <ostream>
#include <string>
#include <string_view>

namespace host::robot {

class TraceWriter {
 public:
  // Without a stream every record is dropped.
  explicit TraceWriter(std::ostream* out) : out_(out) {}

  bool enabled() const { return out_ != nullptr; }
  // Starts a record with its tick and kind.
  TraceWriter& Begin(int64_t tick, std::string_view kind);
  TraceWriter& Add(int64_t value);
  TraceWriter& Add(std::string_view text);
  // Ends the record and writes it.
  void End();
  // A line as it is (the header).
  void WriteLine(std::string_view line);

 private:
  // At least `bytes` free behind the record so far; where they begin.
  char* Room(size_t bytes);

  std::ostream* out_;
  std::string record_ = std::string(256, '\0');  // the record is its first used_ bytes
  size_t used_ = 0;
};

}  // namespace host::robot
