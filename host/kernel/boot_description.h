// The boot description: a plain text file, one directive a line, '#' starts a comment.
//
//   model QBX-110                 robot model handed to the programs
//   root ../../flashcard          storage-medium root ("/FC")
//   connections connect.cfg       connection configuration
//   time fast                     fast | realtime
//   runlength 1000                virtual milliseconds from Start to Stop; 0 = until idle
//   output out                    output directory (kernel.log, NAME.console)
//   program NAME EXECUTABLE [ARG...]   started in order: system objects, robot objects, clients
//   input NAME FILE               console input of program NAME
//   cpu one                       one | all | N: the whole robot on one CPU chosen at start
//                                 (the default), on every allowed CPU, or on CPU N
//   transport shm                 shm | socket: packets between the kernel and the programs go
//                                 through shared-memory rings (the default) or the socket alone
//   counters on                   on | off: count and time the run's messaging (off by default)
//
// Relative paths are taken from the boot file's directory. An EXECUTABLE without '/' is looked up
// beside the kernel executable (build/bin).
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "host/common/channel.h"
#include "host/kernel/cpu_placement.h"

namespace zelko_host {

struct ProgramLine {
  std::string name;
  std::string executable;
  std::vector<std::string> arguments;
  std::string inputFile;  // console input; empty when none
};

struct BootDescription {
  std::string model = "QBX-110";
  std::string root;
  std::string connections;
  bool realtime = false;
  uint64_t runLengthMs = 0;
  std::string output = "out";
  CpuChoice cpu;
  host::Transport transport = host::Transport::kSharedMemory;
  bool counters = false;
  std::vector<ProgramLine> programs;
};

// Parses "shm" or "socket".
bool ParseTransport(const std::string& text, host::Transport* transport);

// Parses the text; on a bad line sets `error` to "line N: ..." and returns false.
bool ParseBootDescription(const std::string& text, const std::string& baseDirectory,
                          const std::string& programDirectory, BootDescription* boot,
                          std::string* error);

}  // namespace zelko_host
