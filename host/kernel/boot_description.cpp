/*
 * Turns the text of a boot description into a BootDescription, stopping at the first bad line with
 * a message that carries its line number. ReadBootDescription loads the file and passes its text
 * and folder to ParseBootDescription, which cuts comments and hands each line to ParseLine; that
 * looks the first word up in kDirectives and runs the parser found there. Parsers write straight
 * into the caller's BootDescription, so after a failure it still holds what earlier lines set. An
 * input line must follow its program line, while a repeated single-value directive replaces the
 * earlier value.
 */
#include "host/kernel/boot_description.h"

#include <sys/stat.h>

#include <fstream>
#include <sstream>
#include <string_view>

#include "host/kernel/run_length.h"

namespace host::kernel {
namespace {

// Joins as plain text without normalising: base "/a/boot" and path "../x" give "/a/boot/../x". An
// empty path stays empty instead of becoming the folder itself.
std::string Resolve(const std::string& base, const std::string& path) {
  if (path.empty() || path[0] == '/' || base.empty()) return path;
  return base + "/" + path;
}

// A relative path among a program's arguments: it holds a '/' and is neither absolute nor an
// option.
bool IsRelativePathArgument(const std::string& argument) {
  // The '/' test comes first, so argument[0] is read only from a word that is not empty. An option
  // such as "--file=a/b" is passed on unchanged.
  return argument.find('/') != std::string::npos && argument[0] != '/' && argument[0] != '-';
}

// Accepts 1 to 63 ASCII letters, digits, '_', '-' and '.'. As '/' is not among them, a name used
// in NAME.console stays one path component.
bool ValidName(const std::string& name) {
  if (name.empty() || name.size() >= 64) return false;
  for (char c : name) {
    bool ok = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') ||
              c == '_' || c == '-' || c == '.';
    if (!ok) return false;
  }
  return true;
}

// A word of the file inside an error message, in single quotes.
std::string Quote(const std::string& word) { return host::Quote(word, "'"); }

// Twelve digits at most, leading zeros included, keep std::stoull from overflowing and throwing; a
// max of UINT64_MAX therefore still means 999999999999. `out` is written only on success.
bool Number(const std::string& text, uint64_t max, uint64_t* out) {
  if (text.empty() || text.size() > 12 ||
      text.find_first_not_of("0123456789") != std::string::npos) {
    return false;
  }
  uint64_t value = std::stoull(text);
  if (value > max) return false;
  *out = value;
  return true;
}

// The pointer leads into `limits`, so the caller stores the number through it. A new kind also
// belongs in the list LimitDirective prints for an unknown one.
uint64_t* LimitNamed(ObjectLimits& limits, const std::string& kind) {
  if (kind == "regions") return &limits.regions;
  if (kind == "region-bytes") return &limits.regionBytes;
  if (kind == "messages") return &limits.messages;
  if (kind == "reply-boxes") return &limits.replyBoxes;
  if (kind == "timers") return &limits.timers;
  if (kind == "console-bytes") return &limits.consoleBytes;
  if (kind == "memory") return &limits.memory;
  return nullptr;
}

std::string DirectoryOf(const std::string& path) {
  auto slash = path.rfind('/');
  if (slash == std::string::npos) return ".";
  // For "/x.boot" the part before the slash is empty, and Resolve treats an empty base as no base,
  // hence the explicit "/".
  return slash == 0 ? "/" : path.substr(0, slash);
}

// One line of the boot description after its directive: its words, and the folders relative names
// are taken from.
struct Line {
  // All three are borrowed from ParseLine's caller or its locals, so a Line must not outlive the
  // parser call.
  const std::vector<std::string>& words;
  const std::string& baseDirectory;
  const std::string& programDirectory;
};

// A directive's parser: the empty string when the line is taken, else what is wrong with it.
using DirectiveParser = std::string (*)(const Line& line, BootDescription* boot);

// The target member is a template argument, so each path directive gets a plain function that fits
// DirectiveParser. words[0] exists because the table marks these directives oneValue.
template <std::string BootDescription::*kPath>
std::string PathDirective(const Line& line, BootDescription* boot) {
  boot->*kPath = Resolve(line.baseDirectory, line.words[0]);
  return {};
}

std::string ModelDirective(const Line& line, BootDescription* boot) {
  boot->model = line.words[0];
  return {};
}

std::string TimeDirective(const Line& line, BootDescription* boot) {
  const std::string& mode = line.words[0];
  if (mode != "fast" && mode != "realtime") return "time is fast or realtime";
  boot->realtime = mode == "realtime";
  return {};
}

std::string RunLengthDirective(const Line& line, BootDescription* boot) {
  if (!Number(line.words[0], UINT64_MAX, &boot->runLengthMs)) {
    return "runlength is a number of milliseconds";
  }
  // Number settles only that the word is digits; RunLengthMistake judges the range, and an empty
  // answer accepts the value.
  if (std::string why = RunLengthMistake(boot->runLengthMs); !why.empty())
    return "runlength " + line.words[0] + " is " + why;
  return {};
}

std::string WatchdogDirective(const Line& line, BootDescription* boot) {
  uint64_t value = 0;
  // Number checks only the upper bound, so zero is ruled out here. The bound also keeps the cast
  // to uint32_t from losing anything.
  if (!Number(line.words[0], 86400, &value) || value == 0) {
    return "watchdog is a number of seconds from 1 to 86400";
  }
  boot->watchdogSeconds = static_cast<uint32_t>(value);
  return {};
}

std::string CpuDirective(const Line& line, BootDescription* boot) {
  if (!ParseCpuChoice(line.words[0], &boot->cpu)) return "cpu is one, all or a CPU number";
  return {};
}

std::string TransportDirective(const Line& line, BootDescription* boot) {
  if (!ParseTransport(line.words[0], &boot->transport)) return "transport is shm or socket";
  return {};
}

std::string RobotDirective(const Line& line, BootDescription* boot) {
  if (!ParseRobotForm(line.words[0], &boot->robotInKernel)) return "robot is in-kernel or process";
  return {};
}

std::string CountersDirective(const Line& line, BootDescription* boot) {
  const std::string& on = line.words[0];
  if (on != "on" && on != "off") return "counters is on or off";
  boot->counters = on == "on";
  return {};
}

// `limit KIND N`: a per-object limit, the deliveries of one virtual instant, or the trace's bytes.
std::string LimitDirective(const Line& line, BootDescription* boot) {
  const auto& words = line.words;
  if (words.size() != 2) return "limit KIND N";
  // Two limits are fields of BootDescription itself, the others sit in its ObjectLimits; one
  // pointer lets the same Number call fill either.
  uint64_t* limit = words[0] == "deliveries-per-instant" ? &boot->deliveriesPerInstant
                    : words[0] == "trace-bytes"          ? &boot->traceBytes
                                                         : LimitNamed(boot->limits, words[0]);
  if (limit == nullptr) {
    return "unknown limit " + Quote(words[0]) +
           " (regions, region-bytes, messages, reply-boxes, timers, console-bytes, memory, "
           "deliveries-per-instant, trace-bytes)";
  }
  if (!Number(words[1], UINT64_MAX, limit)) return "limit " + words[0] + " is a number";
  // Only this limit refuses zero, recognised by its address; "limit timers 0" is accepted.
  if (*limit == 0 && limit == &boot->deliveriesPerInstant) {
    return "limit deliveries-per-instant is at least 1";
  }
  return {};
}

// An executable without '/' lies beside the kernel's; any other is a path from the boot file.
ProgramLine ProgramOf(const Line& line) {
  const auto& words = line.words;
  ProgramLine program;
  program.name = words[0];
  program.executable = words[1].find('/') == std::string::npos
                           ? line.programDirectory + "/" + words[1]
                           : Resolve(line.baseDirectory, words[1]);
  // ProgramDirective has made sure of two words, so begin() + 2 is at most end(). With the boot
  // file in /b, "a/x.scn" becomes "/b/a/x.scn" while "-v" and "x.scn" stay as written.
  for (auto a = words.begin() + 2; a != words.end(); ++a) {
    program.arguments.push_back(IsRelativePathArgument(*a) ? Resolve(line.baseDirectory, *a) : *a);
  }
  return program;
}

// `program NAME EXECUTABLE [ARG...]`
std::string ProgramDirective(const Line& line, BootDescription* boot) {
  const auto& words = line.words;
  if (words.size() < 2) return "program NAME EXECUTABLE [ARG...]";
  if (!ValidName(words[0])) return "bad program name " + Quote(words[0]);
  // The name is the key by which an input line finds its program, so it has to be unique.
  for (const auto& p : boot->programs) {
    if (p.name == words[0]) return "program '" + words[0] + "' named twice";
  }
  boot->programs.push_back(ProgramOf(line));
  return {};
}

// `input NAME FILE`
std::string InputDirective(const Line& line, BootDescription* boot) {
  const auto& words = line.words;
  if (words.size() != 2) return "input NAME FILE";
  bool found = false;
  // At most one program matches, and a second input line for it replaces the first file.
  for (auto& p : boot->programs) {
    if (p.name == words[0]) {
      p.inputFile = Resolve(line.baseDirectory, words[1]);
      found = true;
    }
  }
  if (!found) return "input for unknown program " + Quote(words[0]);
  return {};
}

// One row of the directive table. Parsers marked oneValue may read words[0] unchecked; the others
// must count their words themselves.
struct Directive {
  std::string_view name;
  bool oneValue;  // takes exactly one value, counted before its parser runs
  DirectiveParser parse;
};

// A new directive needs a row here. Names match exactly, case included, and the order of rows has
// no effect.
constexpr Directive kDirectives[] = {
    {"model", true, ModelDirective},
    {"root", true, PathDirective<&BootDescription::root>},
    {"connections", true, PathDirective<&BootDescription::connections>},
    {"scenario", true, PathDirective<&BootDescription::scenario>},
    {"output", true, PathDirective<&BootDescription::output>},
    {"time", true, TimeDirective},
    {"runlength", true, RunLengthDirective},
    {"watchdog", true, WatchdogDirective},
    {"limit", false, LimitDirective},
    {"cpu", true, CpuDirective},
    {"transport", true, TransportDirective},
    {"robot", true, RobotDirective},
    {"counters", true, CountersDirective},
    {"program", false, ProgramDirective},
    {"input", false, InputDirective},
};

// What is wrong with one line of the file (its comment already cut), or the empty string.
std::string ParseLine(const std::string& text, const std::string& baseDirectory,
                      const std::string& programDirectory, BootDescription* boot) {
  // Words split at whitespace and there is no quoting, so a value cannot contain a blank. A
  // carriage return is whitespace too, so files with CRLF line ends read the same.
  std::istringstream words(text);
  std::string key;
  // Blank and comment-only lines are accepted and change nothing.
  if (!(words >> key)) return {};
  std::vector<std::string> values;
  for (std::string w; words >> w;) values.push_back(w);
  for (const Directive& directive : kDirectives) {
    if (directive.name != key) continue;
    if (directive.oneValue && values.size() != 1) return key + " takes one value";
    return directive.parse(Line{values, baseDirectory, programDirectory}, boot);
  }
  return "unknown directive " + Quote(key);
}

}  // namespace

// The --transport option uses this as well. On any other word `transport` is left untouched.
bool ParseTransport(const std::string& text, host::Transport* transport) {
  if (text != "shm" && text != "socket") return false;
  *transport = text == "shm" ? host::Transport::kSharedMemory : host::Transport::kSocket;
  return true;
}

bool ParseRobotForm(const std::string& text, bool* inKernel) {
  if (text != "in-kernel" && text != "process") return false;
  *inKernel = text == "in-kernel";
  return true;
}

bool ParseBootDescription(const std::string& text, const std::string& baseDirectory,
                          const std::string& programDirectory, BootDescription* boot,
                          std::string* error) {
  std::istringstream lines(text);
  int number = 0;
  for (std::string line; std::getline(lines, line);) {
    // Counted before blank lines and comments are dropped, so the number matches the one an editor
    // shows.
    ++number;
    // A '#' starts a comment even inside a word: "output a#b" sets the output to "a".
    if (auto hash = line.find('#'); hash != std::string::npos) line.erase(hash);
    std::string problem = ParseLine(line, baseDirectory, programDirectory, boot);
    if (!problem.empty()) {
      *error = "line " + std::to_string(number) + ": " + problem;
      return false;
    }
  }
  return true;
}

bool ReadBootDescription(const std::string& path, const std::string& programDirectory,
                         BootDescription* boot, std::string* error) {
  struct stat info {};
  // stat follows symbolic links, so a link to a regular file passes. Directories, pipes and
  // devices are turned away before the open, which could block on a pipe.
  if (stat(path.c_str(), &info) != 0 || !S_ISREG(info.st_mode)) {
    *error = "not a readable file";
    return false;
  }
  std::string text;
  {
    std::ifstream in(path, std::ios::binary);
    std::stringstream all;
    if (!in || !(all << in.rdbuf())) {
      // An empty file also lands here: reading nothing fails the stream.
      if (in && info.st_size == 0) {
        *error = "no program";
      } else {
        *error = "not a readable file";
      }
      return false;
    }
    text = all.str();
  }
  if (!ParseBootDescription(text, DirectoryOf(path), programDirectory, boot, error)) return false;
  // Reached by a file that holds only comments or other directives; it gets the same message as an
  // empty file.
  if (boot->programs.empty()) {
    *error = "no program";
    return false;
  }
  return true;
}

}  // namespace host::kernel
