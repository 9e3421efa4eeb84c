// Scenarios: plain text that scripts the simulated world (and later clients) over virtual time,
// one timed event a line:
//
//   # comment
//   at 160ms attitude roll=0 pitch=-10
//
// Every verb, the keys it takes and the values each key may hold are listed in one place
// (verbs.cpp); a verb is added there. The whole text is checked when it is read: a line that does
// not fit refuses the whole scenario with "FILE:LINE: ...". Events come out in the order of their
// times, lines with equal times in file order.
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
  bool needsAnOptional = false;  // at least one of the optional keys must be given
};

// The table of every verb a scenario may use.
const std::vector<VerbSpec>& Verbs();

// What a key's value may be. The parser refuses any other value with the line, so whoever runs
// the event reads a value that fits where it goes and nothing fails later at run time.
struct KeySpec {
  enum class Kind {
    kNumber,        // any finite decimal number within [low, high]
    kWhole,         // a whole decimal number within [low, high]
    kChoice,        // one of `words`
    kWordOrChoice,  // one of `words`, or a 32-bit word (Word below)
    kWord,          // a 32-bit word
    kWords,         // 1 to 8 words separated by commas
    kName,          // a posture or motion name: 1 to 32 characters
    kColour,        // a colour of the camera's scene (colour.h)
  };
  const char* verb;
  const char* key;
  Kind kind;
  double low = 0;
  double high = 0;
  std::vector<std::string> words = {};
};
// Every key of every verb but the joint locators, which depend on the robot's model: the
// simulated robot checks those when it reads the scenario.
const std::vector<KeySpec>& KeySpecs();

struct ParseResult {
  std::vector<Event> events;
  // "SOURCE:N: ..." ("line N: ..." without a source) when the text is refused; events is then
  // empty. A value from the text is quoted with at most its first 200 characters.
  std::string error;
  bool ok() const { return error.empty(); }
};

// `source` names the text in errors (the file's path).
ParseResult Parse(const std::string& text, const std::string& source = "");
// "PATH: cannot read: REASON" when the file cannot be read.
ParseResult ParseFile(const std::string& path);

// "SOURCE:N: why", or "line N: why" without a source: how every refusal of a scenario line reads.
std::string LineError(const std::string& source, int line, const std::string& why);
// "key 'K' of verb 'V' takes WHAT, got 'VALUE'".
std::string KeyError(const std::string& verb, const std::string& key, const std::string& what,
                     const std::string& value);

// An argument read as one 32-bit word: decimal, 0x hexadecimal or 0 octal, from INT32_MIN up to
// 0xffffffff (kept as its bit pattern). ReadWord answers false, Word throws
// std::invalid_argument, for anything else.
bool ReadWord(const std::string& text, int32_t* word);
int32_t Word(const std::string& text);
// An argument of a kWhole key read as the reader reads it: decimal, so "08" is eight. ReadWhole
// answers false, Whole throws std::invalid_argument, for anything that is no whole decimal number
// of 64 bits.
bool ReadWhole(const std::string& text, int64_t* value);
int64_t Whole(const std::string& text);

}  // namespace host::scenario
