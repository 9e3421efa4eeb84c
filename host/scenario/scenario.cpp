#include "host/scenario/scenario.h"

#include <algorithm>
#include <cerrno>
#include <cmath>
#include <cstdlib>
#include <fstream>
#include <sstream>
#include <stdexcept>

namespace host::scenario {

namespace {

const VerbSpec* FindVerb(const std::string& verb) {
  for (const VerbSpec& spec : Verbs())
    if (verb == spec.verb) return &spec;
  return nullptr;
}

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

const NumberKey* FindNumberKey(const std::string& verb, const std::string& key) {
  for (const NumberKey& k : NumberKeys())
    if (verb == k.verb && key == k.key) return &k;
  return nullptr;
}

// The value read whole, as std::stol or std::stod would read it; false for anything else.
bool ReadNumber(const std::string& text, bool whole, double* value) {
  const char* begin = text.c_str();
  char* end = nullptr;
  errno = 0;
  if (whole) {
    long long v = std::strtoll(begin, &end, 10);
    *value = static_cast<double>(v);
  } else {
    *value = std::strtod(begin, &end);
  }
  return end != begin && *end == '\0' && errno != ERANGE && std::isfinite(*value);
}

std::string Bound(double v) {
  std::ostringstream out;
  out.precision(17);
  out << v;
  return out.str();
}

// An empty string when the value fits its key, else the reason.
std::string CheckNumber(const std::string& verb, const std::string& key, const std::string& text) {
  const NumberKey* spec = FindNumberKey(verb, key);
  double value = 0;
  if (spec == nullptr ||
      (ReadNumber(text, spec->whole, &value) && value >= spec->low && value <= spec->high)) {
    return "";
  }
  std::string what = spec->whole ? "a whole number" : "a finite number";
  if (spec->high < 1e300) what += " from " + Bound(spec->low) + " to " + Bound(spec->high);
  return "key '" + key + "' of verb '" + verb + "' takes " + what + ", got '" + text + "'";
}

// One non-empty, non-comment line; an empty string on success, else the reason.
std::string ParseLine(const std::string& line, Event* event) {
  std::istringstream in(line);
  std::string at, time;
  in >> at >> time >> event->verb;
  if (at != "at") return "expected 'at <time>ms <verb> ...'";
  if (!ParseTime(time, &event->atMs)) return "bad time '" + time + "' (write e.g. 160ms)";
  const VerbSpec* spec = FindVerb(event->verb);
  if (spec == nullptr) return "unknown verb '" + event->verb + "'";
  std::string word;
  while (in >> word) {
    size_t eq = word.find('=');
    if (eq == std::string::npos || eq == 0 || eq + 1 == word.size())
      return "expected key=value, got '" + word + "'";
    std::string key = word.substr(0, eq);
    if (!Listed(spec->required, key) && !Listed(spec->optional, key))
      return "verb '" + event->verb + "' takes no key '" + key + "'";
    if (event->args.count(key)) return "key '" + key + "' given twice";
    std::string value = word.substr(eq + 1);
    if (std::string why = CheckNumber(event->verb, key, value); !why.empty()) return why;
    event->args[key] = std::move(value);
  }
  for (const std::string& key : spec->required)
    if (!event->args.count(key)) return "verb '" + event->verb + "' needs key '" + key + "'";
  size_t verbAt = line.find(event->verb, line.find(time) + time.size());
  event->text = line.substr(verbAt);
  while (!event->text.empty() && (event->text.back() == ' ' || event->text.back() == '\r'))
    event->text.pop_back();
  return "";
}

}  // namespace

const std::string& Event::Arg(const std::string& key) const {
  static const std::string kNone;
  auto it = args.find(key);
  return it == args.end() ? kNone : it->second;
}

ParseResult Parse(const std::string& text) {
  ParseResult result;
  std::istringstream in(text);
  std::string line;
  for (int number = 1; std::getline(in, line); ++number) {
    size_t hash = line.find('#');
    if (hash != std::string::npos) line.erase(hash);
    if (line.find_first_not_of(" \t\r") == std::string::npos) continue;
    Event event;
    event.line = number;
    if (std::string why = ParseLine(line, &event); !why.empty()) {
      result.events.clear();
      result.error = "line " + std::to_string(number) + ": " + why;
      return result;
    }
    result.events.push_back(std::move(event));
  }
  std::stable_sort(result.events.begin(), result.events.end(),
                   [](const Event& a, const Event& b) { return a.atMs < b.atMs; });
  return result;
}

ParseResult ParseFile(const std::string& path) {
  std::ifstream in(path);
  if (!in) {
    ParseResult result;
    result.error = "cannot read " + path;
    return result;
  }
  std::stringstream buffer;
  buffer << in.rdbuf();
  return Parse(buffer.str());
}

int32_t Word(const std::string& text) {
  size_t used = 0;
  long long value = 0;
  try {
    value = std::stoll(text, &used, 0);
  } catch (const std::exception&) {
    used = 0;
  }
  if (used == 0 || used != text.size() || value < INT32_MIN || value > UINT32_MAX) {
    throw std::invalid_argument("not a 32-bit number: " + text);
  }
  return static_cast<int32_t>(static_cast<uint32_t>(value));
}

}  // namespace host::scenario
