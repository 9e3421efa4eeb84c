/*
 * Turns script text into batches of motions, one directive per line. ParseScript feeds the lines
 * in order to ParseLine, which appends to the script and throws on bad input; the exception
 * becomes an error with its line number, and the partial script is cleared. The default frame
 * count is carried from line to line, so changing it leaves earlier motions as they were.
 */
#include "host/testobjects/standin_engine/standin_script.h"

#include <sstream>
#include <stdexcept>

namespace host::testobjects::standin_engine {

// With duplicate names the first in script order wins. The pointer refers into batches and lasts
// only while they are unchanged.
const ScriptMotion* Script::Find(const std::string& name) const {
  for (const auto& batch : batches) {
    for (const auto& motion : batch) {
      if (motion.name == name) return &motion;
    }
  }
  return nullptr;
}

namespace {

int32_t Number(const std::string& text) {
  size_t used = 0;
  long value = -1;
  try {
    // Base 0 takes the radix from the prefix: "0x010" gives 16, "010" gives 8 and "10" gives 10.
    value = std::stol(text, &used, 0);
  } catch (const std::exception&) {
    used = 0;
  }
  // Trailing text such as "12ms" stops at used = 2 and is refused; the upper bound keeps the cast
  // to int32_t lossless.
  if (used == 0 || used != text.size() || value < 0 || value > 0x7fffffff) {
    throw std::invalid_argument("not a number: " + text);
  }
  return static_cast<int32_t>(value);
}

void ParseLine(const std::string& line, int32_t* defaultFrames, Script* script) {
  std::istringstream in(line);
  std::string word;
  if (!(in >> word) || word[0] == '#') return;
  if (word == "mask") {
    std::string value;
    if (!(in >> value)) throw std::invalid_argument("mask needs a value");
    script->mask = Number(value);
  } else if (word == "frames") {
    std::string value;
    if (!(in >> value)) throw std::invalid_argument("frames needs a value");
    *defaultFrames = Number(value);
  } else if (word == "batch") {
    script->batches.emplace_back();
  } else if (word == "motion") {
    if (script->batches.empty()) throw std::invalid_argument("motion before the first batch");
    ScriptMotion motion;
    motion.frames = *defaultFrames;
    if (!(in >> motion.name >> motion.from >> motion.to)) {
      throw std::invalid_argument("motion needs NAME FROM TO");
    }
    // Options may come in either order, and a repeated one overrides the earlier.
    while (in >> word) {
      if (word.rfind("frames=", 0) == 0) {
        motion.frames = Number(word.substr(7));
      } else if (word == "result=complete" || word == "result=incomplete") {
        motion.complete = word == "result=complete";
      } else {
        throw std::invalid_argument("unknown option " + word);
      }
    }
    if (motion.name.size() > 32 || motion.from.size() > 32 || motion.to.size() > 32) {
      throw std::invalid_argument("a name longer than 32 characters");
    }
    script->batches.back().push_back(motion);
  } else {
    throw std::invalid_argument("unknown directive " + word);
  }
}

}  // namespace

bool ParseScript(const std::string& text, Script* script, std::string* error) {
  *script = Script();
  int32_t defaultFrames = 1;
  std::istringstream lines(text);
  std::string line;
  int number = 0;
  while (std::getline(lines, line)) {
    ++number;
    try {
      ParseLine(line, &defaultFrames, script);
    } catch (const std::exception& e) {
      *error = "line " + std::to_string(number) + ": " + e.what();
      *script = Script();
      return false;
    }
  }
  // Checked only after the last line, since later lines fill a batch. An empty final batch would
  // leave the engine no motion to register as its last.
  for (const auto& batch : script->batches) {
    if (batch.empty()) {
      *error = "an empty batch";
      *script = Script();
      return false;
    }
  }
  return true;
}

}  // namespace host::testobjects::standin_engine
