/*
 * Reads scenario text into a list of timed events and refuses all of it at the first bad line.
 * ParseFile loads the text, and Parse strips comments and hands each remaining line to ParseLine,
 * which checks it against the tables from Verbs and KeySpecs. Mismatch judges a single value and
 * returns what the key takes, so an empty string means success there as it does in ParseLine.
 * ReadWord and ReadWhole serve both these checks and later readers of the stored arguments, which
 * stay text in the event.
 */
#include "host/scenario/scenario.h"

#include <sys/stat.h>

#include <algorithm>
#include <cerrno>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <sstream>
#include <stdexcept>

#include "host/common/posix_call.h"
#include "host/common/quote.h"
#include "host/scenario/colour.h"

namespace host::scenario {

namespace {

// A value from the file as a message quotes it: cut and escaped (host/common/quote.h).
std::string Quoted(const std::string& text) { return host::Quote(text, "'"); }

const VerbSpec* FindVerb(const std::string& verb) {
  for (const VerbSpec& spec : Verbs())
    if (verb == spec.verb) return &spec;
  return nullptr;
}

// Splits off the "ms" and reads the rest, so "160ms" gives 160. Only digits pass, which rules out
// negative times, and the limit of 12 digits keeps stoll from throwing on overflow.
bool ParseTime(const std::string& word, int64_t* ms) {
  if (word.size() < 3 || word.compare(word.size() - 2, 2, "ms") != 0) return false;
  std::string digits = word.substr(0, word.size() - 2);
  if (digits.empty() || digits.size() > 12 ||
      !std::all_of(digits.begin(), digits.end(), [](char c) { return c >= '0' && c <= '9'; }))
    return false;
  *ms = std::stoll(digits);
  return true;
}

bool Listed(const std::vector<std::string>& keys, const std::string& key) {
  return std::find(keys.begin(), keys.end(), key) != keys.end();
}

// Null means the tables put no limit on this key's value; ParseLine then stores it unchecked.
const KeySpec* FindKey(const std::string& verb, const std::string& key) {
  for (const KeySpec& k : KeySpecs())
    if (verb == k.verb && key == k.key) return &k;
  return nullptr;
}

// The value read whole, as std::stol or std::stod would read it; false for anything else.
bool ReadNumber(const std::string& text, bool whole, double* value) {
  if (whole) {
    int64_t v = 0;
    if (!ReadWhole(text, &v)) return false;
    *value = static_cast<double>(v);
    return true;
  }
  const char* begin = text.c_str();
  char* end = nullptr;
  // strtod sets errno on a range error but does not clear it on success, so an old ERANGE would
  // refuse a good number.
  errno = 0;
  *value = std::strtod(begin, &end);
  // The whole text must be used up, so "5x" fails. strtod also accepts "inf" and "nan", which
  // isfinite refuses.
  return end != begin && *end == '\0' && errno != ERANGE && std::isfinite(*value);
}

std::string Bound(double v) {
  std::ostringstream out;
  out.precision(15);  // a bound written with at most 15 digits prints as written
  out << v;
  return out.str();
}

// "a, b or c".
std::string Alternatives(const std::vector<std::string>& words) {
  std::string text;
  for (size_t i = 0; i < words.size(); ++i) {
    if (i > 0) text += i + 1 == words.size() ? " or " : ", ";
    text += words[i];
  }
  return text;
}

// Checks the list without keeping the numbers. An empty part, as in "1,,2", fails in ReadWord, and
// a ninth part fails the count. getline drops the empty part after a last comma, so "1,2," needs
// the test at the end; count > 0 comes first there because back() needs a non-empty text.
bool ReadWords(const std::string& text) {
  std::stringstream in(text);
  size_t count = 0;
  int32_t word = 0;
  for (std::string part; std::getline(in, part, ',');) {
    if (++count > 8 || !ReadWord(part, &word)) return false;
  }
  return count > 0 && text.back() != ',';
}

// What the key takes, when the value does not fit it; an empty string when it does.
std::string Mismatch(const KeySpec& spec, const std::string& text) {
  using K = KeySpec::Kind;
  double number = 0;
  int32_t word = 0;
  Colour colour;
  switch (spec.kind) {
    case K::kNumber:
    case K::kWhole: {
      const bool whole = spec.kind == K::kWhole;
      if (ReadNumber(text, whole, &number) && number >= spec.low && number <= spec.high) return "";
      std::string what = whole ? "a whole number" : "a finite number";
      // A high bound of 1e300 or more stands for no practical limit, so the message leaves the
      // range out.
      if (spec.high < 1e300) what += " from " + Bound(spec.low) + " to " + Bound(spec.high);
      return what;
    }
    case K::kChoice: return Listed(spec.words, text) ? "" : Alternatives(spec.words);
    case K::kWordOrChoice: {
      if (Listed(spec.words, text) || ReadWord(text, &word)) return "";
      std::vector<std::string> all = spec.words;
      all.push_back("a 32-bit number");
      return Alternatives(all);
    }
    case K::kWord:
      return ReadWord(text, &word) ? "" : "a 32-bit number (decimal, 0x hexadecimal or 0 octal)";
    case K::kWords: return ReadWords(text) ? "" : "1 to 8 32-bit numbers separated by commas";
    // Only the length is checked here; ParseLine has already refused an empty value.
    case K::kName: return text.size() <= 32 ? "" : "a name of at most 32 characters";
    case K::kColour:
      return ReadColour(text, &colour)
                 ? ""
                 : PaletteNames() + " or L,B1,B2 with each number from 0 to 255";
  }
  return "";
}

// One non-empty, non-comment line; an empty string on success, else the reason.
std::string ParseLine(const std::string& line, Event* event) {
  std::istringstream in(line);
  std::string at, time;
  in >> at >> time >> event->verb;
  // A short line leaves the missing words empty, so it fails one of these checks: "at" alone is
  // reported as a bad time.
  if (at != "at") return "expected 'at <time>ms <verb> ...'";
  if (!ParseTime(time, &event->atMs)) return "bad time " + Quoted(time) + " (write e.g. 160ms)";
  const VerbSpec* spec = FindVerb(event->verb);
  if (spec == nullptr) return "unknown verb " + Quoted(event->verb);
  std::string word;
  while (in >> word) {
    // The first '=' splits the word, so "a=b=c" is key "a" with value "b=c". Key and value must
    // both be non-empty, and since words end at white space, a value cannot hold a space.
    size_t eq = word.find('=');
    if (eq == std::string::npos || eq == 0 || eq + 1 == word.size())
      return "expected key=value, got " + Quoted(word);
    std::string key = word.substr(0, eq);
    // This comes before the value check, so a key the verb does not take is reported as such
    // whatever its value.
    if (!Listed(spec->required, key) && !Listed(spec->optional, key))
      return "verb '" + event->verb + "' takes no key " + Quoted(key);
    if (event->args.count(key)) return "key '" + key + "' given twice";
    std::string value = word.substr(eq + 1);
    if (const KeySpec* keySpec = FindKey(event->verb, key)) {
      if (std::string what = Mismatch(*keySpec, value); !what.empty())
        return KeyError(event->verb, key, what, value);
    }
    event->args[key] = std::move(value);
  }
  for (const std::string& key : spec->required)
    if (!event->args.count(key)) return "verb '" + event->verb + "' needs key '" + key + "'";
  if (spec->needsAnOptional && event->args.empty()) {
    std::vector<std::string> keys;
    for (const std::string& key : spec->optional) keys.push_back("'" + key + "'");
    return "verb '" + event->verb + "' needs key " + Alternatives(keys);
  }
  // The search starts behind the time so that nothing earlier in the line can match the verb. In
  // "at 160ms attitude roll=0" the time is at 3 and 5 long, the search starts at 8 and finds the
  // verb at 9.
  size_t verbAt = line.find(event->verb, line.find(time) + time.size());
  event->text = line.substr(verbAt);
  // Spaces left before a removed comment and the '\r' of a CRLF line end do not belong to the
  // event's text.
  while (!event->text.empty() && (event->text.back() == ' ' || event->text.back() == '\r'))
    event->text.pop_back();
  return "";
}

}  // namespace

// The result is a reference, so an absent key needs a string that outlives the call: the static
// one. A found value lives only as long as its entry in args.
const std::string& Event::Arg(const std::string& key) const {
  static const std::string kNone;
  auto it = args.find(key);
  return it == args.end() ? kNone : it->second;
}

std::string LineError(const std::string& source, int line, const std::string& why) {
  return (source.empty() ? "line " : source + ":") + std::to_string(line) + ": " + why;
}

std::string KeyError(const std::string& verb, const std::string& key, const std::string& what,
                     const std::string& value) {
  return "key '" + key + "' of verb '" + verb + "' takes " + what + ", got " + Quoted(value);
}

ParseResult Parse(const std::string& text, const std::string& source) {
  ParseResult result;
  std::istringstream in(text);
  std::string line;
  // Blank and comment lines are counted too, so the number matches the line in the file.
  for (int number = 1; std::getline(in, line); ++number) {
    // A '#' starts a comment wherever it stands, so no value can contain one.
    size_t hash = line.find('#');
    if (hash != std::string::npos) line.erase(hash);
    if (line.find_first_not_of(" \t\r") == std::string::npos) continue;
    Event event;
    event.line = number;
    // The number and name readers stop at a NUL, which would make "count=11<NUL>junk" read as 11.
    std::string why = line.find('\0') != std::string::npos ? "the line holds a NUL byte" : "";
    if (why.empty()) why = ParseLine(line, &event);
    if (!why.empty()) {
      // Events from the good lines before this one are dropped, so a caller never gets part of a
      // scenario.
      result.events.clear();
      result.error = LineError(source, number, why);
      return result;
    }
    result.events.push_back(std::move(event));
  }
  // Must be the stable sort: lines at 200ms, 100ms and 100ms come out as second, third, first.
  // Each event keeps its own line number for later errors.
  std::stable_sort(result.events.begin(), result.events.end(),
                   [](const Event& a, const Event& b) { return a.atMs < b.atMs; });
  return result;
}

ParseResult ParseFile(const std::string& path) {
  ParseResult result;
  struct stat info {};
  std::ifstream in(path);
  // stat runs only once the stream has opened; its mode is needed for the check below.
  if (!in || QBX_POSIX_TRY(stat(path.c_str(), &info)) != 0) {
    result.error = path + ": cannot read: " + std::strerror(errno);
    return result;
  }
  if (!S_ISREG(info.st_mode)) {  // a folder opens like a file and reads as nothing
    result.error = path + ": cannot read: not a regular file";
    return result;
  }
  std::stringstream buffer;
  buffer << in.rdbuf();  // an empty file sets failbit here and is an empty scenario
  if (in.bad()) {
    result.error = path + ": cannot read: " + std::strerror(errno);
    return result;
  }
  return Parse(buffer.str(), path);
}

// Base 0 lets the prefix choose the notation, so "010" is 8 and "08" is refused, as the octal
// reading stops at the 8. The value is read in 64 bits so that both signed and unsigned 32-bit
// ranges fit, then cut to its bit pattern: "0xffffffff" and "-1" both give -1.
bool ReadWord(const std::string& text, int32_t* word) {
  if (text.empty()) return false;
  const char* begin = text.c_str();
  char* end = nullptr;
  errno = 0;
  const long long value = std::strtoll(begin, &end, 0);
  if (end == begin || *end != '\0' || errno == ERANGE || value < INT32_MIN || value > UINT32_MAX)
    return false;
  *word = static_cast<int32_t>(static_cast<uint32_t>(value));
  return true;
}

// Base 10 takes leading zeros as plain digits and stops at the x of "0x10", which is therefore
// refused. Empty text fails because end stays at begin. The output is written only on success.
bool ReadWhole(const std::string& text, int64_t* value) {
  const char* begin = text.c_str();
  char* end = nullptr;
  errno = 0;
  const long long v = std::strtoll(begin, &end, 10);
  if (end == begin || *end != '\0' || errno == ERANGE) return false;
  *value = v;
  return true;
}

// For text that has not passed the parser's kWhole check, be ready for the exception.
int64_t Whole(const std::string& text) {
  int64_t value = 0;
  if (!ReadWhole(text, &value)) throw std::invalid_argument("not a whole number: " + text);
  return value;
}

int32_t Word(const std::string& text) {
  int32_t word = 0;
  if (!ReadWord(text, &word)) throw std::invalid_argument("not a 32-bit number: " + text);
  return word;
}

}  // namespace host::scenario
