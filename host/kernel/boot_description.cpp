#include "host/kernel/boot_description.h"

#include <sys/stat.h>

#include <fstream>
#include <sstream>

namespace host::kernel {
namespace {

std::string Resolve(const std::string& base, const std::string& path) {
  if (path.empty() || path[0] == '/' || base.empty()) return path;
  return base + "/" + path;
}

// A relative path among a program's arguments: it holds a '/' and is neither absolute nor an
// option.
bool IsRelativePathArgument(const std::string& argument) {
  return argument.find('/') != std::string::npos && argument[0] != '/' && argument[0] != '-';
}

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
  return slash == 0 ? "/" : path.substr(0, slash);
}

}  // namespace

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
  std::string line;
  int number = 0;
  auto fail = [&](const std::string& what) {
    *error = "line " + std::to_string(number) + ": " + what;
    return false;
  };
  while (std::getline(lines, line)) {
    ++number;
    if (auto hash = line.find('#'); hash != std::string::npos) line.erase(hash);
    std::istringstream words(line);
    std::string key;
    if (!(words >> key)) continue;
    std::vector<std::string> args;
    for (std::string w; words >> w;) args.push_back(w);
    auto one = [&](std::string* out) {
      if (args.size() != 1) return fail(key + " takes one value");
      *out = args[0];
      return true;
    };
    if (key == "model") {
      if (!one(&boot->model)) return false;
    } else if (key == "root") {
      if (!one(&boot->root)) return false;
      boot->root = Resolve(baseDirectory, boot->root);
    } else if (key == "connections") {
      if (!one(&boot->connections)) return false;
      boot->connections = Resolve(baseDirectory, boot->connections);
    } else if (key == "scenario") {
      if (!one(&boot->scenario)) return false;
      boot->scenario = Resolve(baseDirectory, boot->scenario);
    } else if (key == "output") {
      if (!one(&boot->output)) return false;
      boot->output = Resolve(baseDirectory, boot->output);
    } else if (key == "time") {
      std::string mode;
      if (!one(&mode)) return false;
      if (mode != "fast" && mode != "realtime") return fail("time is fast or realtime");
      boot->realtime = mode == "realtime";
    } else if (key == "runlength") {
      std::string ms;
      if (!one(&ms)) return false;
      if (!Number(ms, UINT64_MAX, &boot->runLengthMs)) {
        return fail("runlength is a number of milliseconds");
      }
    } else if (key == "watchdog") {
      std::string seconds;
      uint64_t value = 0;
      if (!one(&seconds)) return false;
      if (!Number(seconds, 86400, &value) || value == 0) {
        return fail("watchdog is a number of seconds from 1 to 86400");
      }
      boot->watchdogSeconds = static_cast<uint32_t>(value);
    } else if (key == "limit") {
      if (args.size() != 2) return fail("limit KIND N");
      uint64_t* limit = args[0] == "deliveries-per-instant" ? &boot->deliveriesPerInstant
                                                            : LimitNamed(boot->limits, args[0]);
      if (limit == nullptr) {
        return fail("unknown limit " + Quote(args[0]) +
                    " (regions, region-bytes, messages, reply-boxes, timers, console-bytes, "
                    "memory, deliveries-per-instant)");
      }
      if (!Number(args[1], UINT64_MAX, limit)) return fail("limit " + args[0] + " is a number");
      if (*limit == 0 && limit == &boot->deliveriesPerInstant) {
        return fail("limit deliveries-per-instant is at least 1");
      }
    } else if (key == "cpu") {
      std::string cpu;
      if (!one(&cpu)) return false;
      if (!ParseCpuChoice(cpu, &boot->cpu)) return fail("cpu is one, all or a CPU number");
    } else if (key == "transport") {
      std::string transport;
      if (!one(&transport)) return false;
      if (!ParseTransport(transport, &boot->transport)) return fail("transport is shm or socket");
    } else if (key == "robot") {
      std::string form;
      if (!one(&form)) return false;
      if (!ParseRobotForm(form, &boot->robotInKernel)) return fail("robot is in-kernel or process");
    } else if (key == "counters") {
      std::string on;
      if (!one(&on)) return false;
      if (on != "on" && on != "off") return fail("counters is on or off");
      boot->counters = on == "on";
    } else if (key == "program") {
      if (args.size() < 2) return fail("program NAME EXECUTABLE [ARG...]");
      if (!ValidName(args[0])) return fail("bad program name " + Quote(args[0]));
      for (const auto& p : boot->programs) {
        if (p.name == args[0]) return fail("program '" + args[0] + "' named twice");
      }
      ProgramLine program;
      program.name = args[0];
      program.executable = args[1].find('/') == std::string::npos ? programDirectory + "/" + args[1]
                                                                  : Resolve(baseDirectory, args[1]);
      for (auto a = args.begin() + 2; a != args.end(); ++a) {
        program.arguments.push_back(IsRelativePathArgument(*a) ? Resolve(baseDirectory, *a) : *a);
      }
      boot->programs.push_back(program);
    } else if (key == "input") {
      if (args.size() != 2) return fail("input NAME FILE");
      bool found = false;
      for (auto& p : boot->programs) {
        if (p.name == args[0]) {
          p.inputFile = Resolve(baseDirectory, args[1]);
          found = true;
        }
      }
      if (!found) return fail("input for unknown program " + Quote(args[0]));
    } else {
      return fail("unknown directive " + Quote(key));
    }
  }
  return true;
}

bool ReadBootDescription(const std::string& path, const std::string& programDirectory,
                         BootDescription* boot, std::string* error) {
  struct stat info {};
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
  if (boot->programs.empty()) {
    *error = "no program";
    return false;
  }
  return true;
}

}  // namespace host::kernel
