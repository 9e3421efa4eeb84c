// zelko's command line: one boot file and options, in any order; each option overrides what the
// boot description says.
//
//   zelko [OPTION]... BOOTFILE [OPTION]...
//
// Every mistake is refused whole with a message that names the option and the value
// ("--runlength 1s: not a whole number of milliseconds"), before anything is started.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "host/common/channel.h"
#include "host/kernel/boot_description.h"
#include "host/kernel/cpu_placement.h"
#include "host/kernel/run_length.h"

namespace host::kernel {

struct CommandLine {
  bool help = false;
  std::string bootFile;
  std::optional<std::string> output;
  std::optional<bool> realtime;
  std::optional<uint64_t> runLengthMs;
  std::optional<CpuChoice> cpu;
  std::optional<host::Transport> transport;
  std::optional<bool> robotInKernel;
  bool counters = false;
  std::optional<std::string> scenario;
  std::optional<std::string> model;
};

// Reads argv. `allowedCpus` are the CPUs `--cpu N` may name. False with `error` set to the
// mistake ("--runlenght: unknown option"); with --help, true and `help` set.
bool ParseCommandLine(int argc, char* const* argv, const std::vector<int>& allowedCpus,
                      CommandLine* line, std::string* error);

// Puts the options over the boot description. False with `error` set when one cannot apply:
// --scenario to a boot description that names no scenario; --model of another model than a
// description whose root and connections are not its model's shipped ones (flashcard/ and
// robot-qbx110.conf, flashcard-qbx120/ and robot-qbx120.conf), which --model otherwise swaps for
// the other model's. --scenario without --runlength plays the scenario whole (untilScenarioEnds).
bool ApplyCommandLine(const CommandLine& line, BootDescription* boot, std::string* error);

// Refuses a fixed CPU that this process may not run on, wherever it was chosen.
bool CheckCpu(const CpuChoice& cpu, const std::vector<int>& allowedCpus, std::string* error);

// The CPUs as the shortest list of ranges: "0-7", "0,2-3".
std::string CpuList(const std::vector<int>& cpus);

// The text of --help.
std::string Usage();

}  // namespace host::kernel
