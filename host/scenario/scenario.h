// Scenarios: plain text that scripts the simulated world (and later clients) over virtual time,
// one timed event a line:
//
//   # comment
//   at 160ms attitude roll=0 pitch=-10
//
// Every verb and the keys it takes are listed in one table (verbs.cpp); a verb is added there.
// Events come out in the order of their times, lines with equal times in file order.
#pragma once

#include <cstdint>
#include <map>
#include <string>
#include <vector>

namespace host::scenario {

struct Event {
  int64_t atMs = 0;
  std::string verb;
  std::map<std::string, std::string> args;
  int line = 0;
  std::string text;  // the event as written after the time, for traces

  const std::string& Arg(const std::string& key) const;  // empty when absent
  bool Has(const std::string& key) const { return args.count(key) != 0; }
};

struct VerbSpec {
  const char* verb;
  std::vector<std::string> required;
  std::vector<std::string> optional;
};

// The table of every verb a scenario may use.
const std::vector<VerbSpec>& Verbs();

// A key whose value is a number: a whole decimal number, or any finite decimal number, within
// [low, high]. The parser refuses any other value with the line number, so whoever applies the
// event reads a number that fits where it goes.
struct NumberKey {
  const char* verb;
  const char* key;
  bool whole;
  double low;
  double high;
};
const std::vector<NumberKey>& NumberKeys();

struct ParseResult {
  std::vector<Event> events;
  std::string error;  // "line N: ..." when the text is refused; events is then empty
  bool ok() const { return error.empty(); }
};

ParseResult Parse(const std::string& text);
ParseResult ParseFile(const std::string& path);

// An argument read as one 32-bit word: decimal, 0x hexadecimal or 0 octal, from INT32_MIN up to
// 0xffffffff (kept as its bit pattern). Throws std::invalid_argument for anything else.
int32_t Word(const std::string& text);

}  // namespace host::scenario
