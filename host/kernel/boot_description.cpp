#include "host/kernel/boot_description.h"

#include <sstream>

namespace zelko_host {
namespace {

std::string Resolve(const std::string& base, const std::string& path) {
  if (path.empty() || path[0] == '/' || base.empty()) return path;
  return base + "/" + path;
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

}  // namespace

bool ParseTransport(const std::string& text, host::Transport* transport) {
  if (text != "shm" && text != "socket") return false;
  *transport = text == "shm" ? host::Transport::kSharedMemory : host::Transport::kSocket;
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
      if (ms.empty() || ms.find_first_not_of("0123456789") != std::string::npos || ms.size() > 12) {
        return fail("runlength is a number of milliseconds");
      }
      boot->runLengthMs = std::stoull(ms);
    } else if (key == "cpu") {
      std::string cpu;
      if (!one(&cpu)) return false;
      if (!ParseCpuChoice(cpu, &boot->cpu)) return fail("cpu is one, all or a CPU number");
    } else if (key == "transport") {
      std::string transport;
      if (!one(&transport)) return false;
      if (!ParseTransport(transport, &boot->transport)) return fail("transport is shm or socket");
    } else if (key == "counters") {
      std::string on;
      if (!one(&on)) return false;
      if (on != "on" && on != "off") return fail("counters is on or off");
      boot->counters = on == "on";
    } else if (key == "program") {
      if (args.size() < 2) return fail("program NAME EXECUTABLE [ARG...]");
      if (!ValidName(args[0])) return fail("bad program name '" + args[0] + "'");
      for (const auto& p : boot->programs) {
        if (p.name == args[0]) return fail("program '" + args[0] + "' named twice");
      }
      ProgramLine program;
      program.name = args[0];
      program.executable = args[1].find('/') == std::string::npos
                               ? programDirectory + "/" + args[1]
                               : Resolve(baseDirectory, args[1]);
      program.arguments.assign(args.begin() + 2, args.end());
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
      if (!found) return fail("input for unknown program '" + args[0] + "'");
    } else {
      return fail("unknown directive '" + key + "'");
    }
  }
  return true;
}

}  // namespace zelko_host
