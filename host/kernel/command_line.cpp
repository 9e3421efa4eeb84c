#include "host/kernel/command_line.h"

#include <getopt.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>

namespace host::kernel {
namespace {

enum Option {
  kOutput = 1000,
  kTime,
  kRunLength,
  kCpu,
  kTransport,
  kRobot,
  kCounters,
  kScenario,
  kModel
};

// clang-format off
constexpr option kOptions[] = {
    {"help", no_argument, nullptr, 'h'},
    {"output", required_argument, nullptr, kOutput},
    {"time", required_argument, nullptr, kTime},
    {"runlength", required_argument, nullptr, kRunLength},
    {"cpu", required_argument, nullptr, kCpu},
    {"transport", required_argument, nullptr, kTransport},
    {"robot", required_argument, nullptr, kRobot},
    {"counters", no_argument, nullptr, kCounters},
    {"scenario", required_argument, nullptr, kScenario},
    {"model", required_argument, nullptr, kModel},
    {nullptr, 0, nullptr, 0},
};
// clang-format on

// The option as the user wrote it, without a "=value".
std::string Written(const char* word) {
  std::string text = word;
  return text.substr(0, text.find('='));
}

bool IsReadableFile(const std::string& path) {
  struct stat info {};
  return stat(path.c_str(), &info) == 0 && S_ISREG(info.st_mode) && access(path.c_str(), R_OK) == 0;
}

// One option's value; an empty string when it fits, else the reason.
std::string TakeValue(int option, const std::string& value, const std::vector<int>& allowedCpus,
                      CommandLine* line) {
  switch (option) {
    case kOutput:
      if (value.empty()) return "not a directory name";
      line->output = value;
      return "";
    case kTime:
      if (value != "fast" && value != "realtime") return "not fast or realtime";
      line->realtime = value == "realtime";
      return "";
    case kRunLength: {
      if (value.empty() || value.find_first_not_of("0123456789") != std::string::npos) {
        return "not a whole number of milliseconds";
      }
      // Twelve digits and more are over the longest run and would not fit a number.
      const uint64_t ms = value.size() > 12 ? kMaxRunLengthMs + 1 : std::stoull(value);
      // A robot whose clock ticks is never idle: a run "until idle" would not end.
      if (ms == 0) return "a run is at least 1 ms long";
      if (std::string why = RunLengthMistake(ms); !why.empty()) return why;
      line->runLengthMs = ms;
      return "";
    }
    case kCpu: {
      CpuChoice cpu;
      std::string why;
      if (!ParseCpuChoice(value, &cpu) || !CheckCpu(cpu, allowedCpus, &why)) {
        return "not one, all or an allowed CPU (" + CpuList(allowedCpus) + ")";
      }
      line->cpu = cpu;
      return "";
    }
    case kTransport: {
      host::Transport transport{};
      if (!ParseTransport(value, &transport)) return "not shm or socket";
      line->transport = transport;
      return "";
    }
    case kRobot: {
      bool inKernel = true;
      if (!ParseRobotForm(value, &inKernel)) return "not in-kernel or process";
      line->robotInKernel = inKernel;
      return "";
    }
    case kScenario:
      if (!IsReadableFile(value)) return "not a readable file";
      line->scenario = value;
      return "";
    case kModel:
      if (value != "QBX-110" && value != "QBX-120") return "not a robot model (QBX-110 or QBX-120)";
      line->model = value;
      return "";
  }
  return "unknown option";
}

}  // namespace

bool ParseCommandLine(int argc, char* const* argv, const std::vector<int>& allowedCpus,
                      CommandLine* line, std::string* error) {
  optind = 0;  // a fresh scan (GNU getopt), also when called again
  opterr = 0;  // the messages are ours
  std::vector<std::string> files;
  for (;;) {
    // In order ('-'): each word is returned where it stands, so argv[at] is the one read now.
    const int at = std::max(optind, 1);
    const int option = getopt_long(argc, argv, "-:h", kOptions, nullptr);
    if (option == -1) break;
    const std::string written = at < argc ? Written(argv[at]) : "";
    if (option == 1) {  // a word that is no option: the boot file
      if (*optarg == '\0') {
        *error = "an empty word where the boot file should be";
        return false;
      }
      files.push_back(optarg);
    } else if (option == 'h') {
      line->help = true;
    } else if (option == kCounters) {
      line->counters = true;
    } else if (option == ':') {
      *error = written + ": needs a value";
      return false;
    } else if (option == '?') {
      const bool takesNoValue = optopt == kCounters || optopt == 'h';
      *error = written + (takesNoValue ? ": takes no value" : ": unknown option");
      return false;
    } else if (std::string why = TakeValue(option, optarg, allowedCpus, line); !why.empty()) {
      *error = written + " " + optarg + ": " + why;
      return false;
    }
  }
  for (int i = optind; i < argc; ++i) {  // the words after "--"
    if (*argv[i] == '\0') {
      *error = "an empty word where the boot file should be";
      return false;
    }
    files.push_back(argv[i]);
  }
  if (line->help) return true;
  if (files.empty()) {
    *error = "no boot file";
    return false;
  }
  if (files.size() > 1) {
    *error = "one boot file only, got '" + files[0] + "' and '" + files[1] + "'";
    return false;
  }
  line->bootFile = files[0];
  return true;
}

namespace {

// The storage medium and connection configuration the shipped boot descriptions give each model
// (config/boot/default.boot, config/boot/qbx120.boot), by their last path component.
struct ModelFiles {
  const char* model;
  const char* root;
  const char* connections;
};
constexpr ModelFiles kModelFiles[] = {
    {"QBX-110", "flashcard", "robot-qbx110.conf"},
    {"QBX-120", "flashcard-qbx120", "robot-qbx120.conf"},
};

const ModelFiles* FilesOf(const std::string& model) {
  for (const ModelFiles& f : kModelFiles) {
    if (model == f.model) return &f;
  }
  return nullptr;
}

// The path's last component, a trailing '/' aside, and the path with another in its place.
std::string LastOf(std::string path) {
  while (path.size() > 1 && path.back() == '/') path.pop_back();
  return path.substr(path.rfind('/') + 1);
}
std::string WithLast(std::string path, const std::string& last) {
  while (path.size() > 1 && path.back() == '/') path.pop_back();
  const size_t slash = path.rfind('/');
  return (slash == std::string::npos ? "" : path.substr(0, slash + 1)) + last;
}

// --model of another model than the boot description's: the model's own storage medium and
// connections take the place of the shipped ones of the description's model, so a robot never runs
// on another model's medium. A description with a root or connections other than the shipped ones
// of its model cannot be switched: it is refused.
bool SwitchModel(const std::string& model, BootDescription* boot, std::string* error) {
  if (model == boot->model) return true;
  const ModelFiles* from = FilesOf(boot->model);
  const ModelFiles* to = FilesOf(model);
  if (from == nullptr || to == nullptr) return true;  // the readers refused those already
  // Without a medium and connections of its own the description holds nothing of its model.
  if (boot->root.empty() && boot->connections.empty()) {
    boot->model = model;
    return true;
  }
  if (LastOf(boot->root) == from->root && LastOf(boot->connections) == from->connections) {
    boot->root = WithLast(boot->root, to->root);
    boot->connections = WithLast(boot->connections, to->connections);
    boot->model = model;
    return true;
  }
  *error = "--model " + model + ": the boot description is of the " + boot->model +
           ", with the root " + (boot->root.empty() ? "(none)" : boot->root) +
           " and the connections " + (boot->connections.empty() ? "(none)" : boot->connections) +
           "; give a boot description of the " + model;
  return false;
}

}  // namespace

bool ApplyCommandLine(const CommandLine& line, BootDescription* boot, std::string* error) {
  if (line.model && !SwitchModel(*line.model, boot, error)) return false;
  if (line.scenario) {
    if (boot->scenario.empty()) {
      *error = "--scenario " + *line.scenario + ": the boot description names no scenario";
      return false;
    }
    boot->scenario = *line.scenario;
    // One's own scenario is played whole: its last event and every move it sent bound the run.
    if (!line.runLengthMs) {
      boot->runLengthMs = kMaxRunLengthMs;
      boot->untilScenarioEnds = true;
    }
  }
  if (line.output) boot->output = *line.output;
  if (line.realtime) boot->realtime = *line.realtime;
  if (line.runLengthMs) boot->runLengthMs = *line.runLengthMs;
  if (line.cpu) boot->cpu = *line.cpu;
  if (line.transport) boot->transport = *line.transport;
  if (line.robotInKernel) boot->robotInKernel = *line.robotInKernel;
  if (line.counters) boot->counters = true;
  return true;
}

bool CheckCpu(const CpuChoice& cpu, const std::vector<int>& allowedCpus, std::string* error) {
  if (cpu.kind != CpuChoice::Kind::kFixed ||
      std::find(allowedCpus.begin(), allowedCpus.end(), cpu.cpu) != allowedCpus.end()) {
    return true;
  }
  *error = "cpu " + std::to_string(cpu.cpu) + ": not one of the CPUs allowed (" +
           CpuList(allowedCpus) + ")";
  return false;
}

std::string CpuList(const std::vector<int>& cpus) {
  std::string text;
  for (size_t i = 0; i < cpus.size();) {
    size_t last = i;
    while (last + 1 < cpus.size() && cpus[last + 1] == cpus[last] + 1) ++last;
    if (!text.empty()) text += ",";
    text += std::to_string(cpus[i]);
    if (last > i) {
      text += '-';
      text += std::to_string(cpus[last]);
    }
    i = last + 1;
  }
  return text.empty() ? "none" : text;
}

std::string Usage() {
  return "usage: zelko [OPTION]... BOOTFILE\n"
         "Boots the programs of the boot description BOOTFILE, runs them on virtual time and "
         "shuts\n"
         "them down. Options may come before or after BOOTFILE; each overrides the boot file.\n"
         "  --output DIR            output directory (kernel.log, NAME.console, the robot's "
         "trace)\n"
         "  --time fast|realtime    as fast as the machine allows, or at the pace of the wall "
         "clock\n"
         "  --runlength MS          virtual milliseconds from Start to Stop (1 to 86400000, "
         "24 h);\n"
         "                          with --scenario and no run length, until the scenario has\n"
         "                          played whole and every move has ended (at most 24 h)\n"
         "  --cpu one|all|N         the robot on one CPU chosen at start, on every allowed CPU, "
         "or\n"
         "                          on CPU N\n"
         "  --transport shm|socket  packets between the kernel and the programs\n"
         "  --robot in-kernel|process\n"
         "                          the simulated robot inside the kernel's process, or in its "
         "own\n"
         "  --counters              count and time the run's messaging\n"
         "  --scenario FILE         the scenario the robot and the client play, in place of the\n"
         "                          boot file's scenario line\n"
         "  --model QBX-110|QBX-120 the robot model\n"
         "  --help                  this text\n"
         "Exit status: 0 when every program started, initialised and ran to the end; 1 when an\n"
         "object failed (the output's last line names each and why); 2 when the command line or\n"
         "the boot description is refused, or the output cannot be written.\n";
}

}  // namespace host::kernel
