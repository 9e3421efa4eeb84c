// The boot description: a plain text file, one directive a line, '#' starts a comment.
//
//   model QBX-110                 robot model handed to the programs
//   root ../../flashcard          storage-medium root ("/FC")
//   connections connect.cfg       connection configuration
//   scenario a.scn                the scenario the simulated robot and the client play, when
//                                 their program lines name none
//   time fast                     fast | realtime
//   runlength 1000                virtual milliseconds from Start to Stop; 0 = until idle
//   output out                    output directory (kernel.log, NAME.console)
//   watchdog 10                   wall-clock seconds the kernel waits for an object's answer
//   limit KIND N                  per-object limit (ObjectLimits below), the deliveries of
//                                 one virtual instant (deliveries-per-instant, at least 1), or
//                                 the bytes of the robot's trace (trace-bytes, default 1 GiB)
//   program NAME EXECUTABLE [ARG...]   started in order: system objects, robot objects, clients
//   input NAME FILE               console input of program NAME
//   cpu one                       one | all | N: the whole robot on one CPU chosen at start
//                                 (the default), on every allowed CPU, or on CPU N
//   transport shm                 shm | socket: packets between the kernel and the programs go
//                                 through shared-memory rings (the default) or the socket alone
//   robot in-kernel               in-kernel | process: the simulated robot runs inside the
//                                 kernel's process (the default) or in a process of its own
//   counters on                   on | off: count and time the run's messaging (off by default)
//
// Relative paths are taken from the boot file's directory. An EXECUTABLE without '/' is looked up
// beside the kernel executable (build/bin). A program argument that holds a '/' and begins with
// neither '/' nor '-' is a relative path and is taken from the boot file's directory too
// ("../scenarios/a.scn", "./a.scn"), so a boot description means the same from any folder.
//
// A boot file without a program is refused; every error quotes at most kQuoteLimit characters of
// the line it names.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "host/common/channel.h"
#include "host/common/quote.h"
#include "host/kernel/cpu_placement.h"

namespace host::kernel {

struct ProgramLine {
  std::string name;
  std::string executable;
  std::vector<std::string> arguments;
  std::string inputFile;  // console input; empty when none
};

// What one object may hold at a time, and the console output it may write over the whole run. A
// request beyond a limit is refused (kOverLimit; a console write with -1). The defaults lie at
// least ten times above the whole robot's peak (docs/architecture.md).
struct ObjectLimits {
  uint64_t regions = 256;                      // limit regions N: shared regions it owns
  uint64_t regionBytes = uint64_t{16} << 20;   // limit region-bytes N: their bytes together
  uint64_t messages = 512;                     // limit messages N: its sent messages in the queue
  uint64_t replyBoxes = 64;                    // limit reply-boxes N: reply boxes not yet taken
  uint64_t timers = 256;                       // limit timers N: platform timers pending
  uint64_t consoleBytes = uint64_t{64} << 20;  // limit console-bytes N: console output in all
  // limit memory N: bytes of private memory (heap and other private writable mappings) of each
  // object process, set before its program starts; not applied under AddressSanitizer.
  uint64_t memory = uint64_t{256} << 20;
};

struct BootDescription {
  std::string model = "QBX-110";
  std::string root;
  std::string connections;
  std::string scenario;
  bool realtime = false;
  uint64_t runLengthMs = 0;
  uint32_t watchdogSeconds = 10;
  ObjectLimits limits;
  // limit deliveries-per-instant N: queued messages the whole robot may take at one virtual
  // instant before the object that sent most of them is ended (a livelock).
  uint64_t deliveriesPerInstant = 100000;
  // limit trace-bytes N: bytes of the simulated robot's trace (robot-trace.csv); at the limit the
  // trace ends on its last whole record and the robot's Stop fails.
  uint64_t traceBytes = uint64_t{1} << 30;
  std::string output = "out";
  CpuChoice cpu;
  host::Transport transport = host::Transport::kSharedMemory;
  bool robotInKernel = true;
  bool counters = false;
  std::vector<ProgramLine> programs;
  // --scenario without --runlength: the run ends once the scenario has played whole (runLengthMs
  // is then the longest run).
  bool untilScenarioEnds = false;
};

// Parses "shm" or "socket".
bool ParseTransport(const std::string& text, host::Transport* transport);
// Parses "in-kernel" or "process".
bool ParseRobotForm(const std::string& text, bool* inKernel);

using host::kQuoteLimit;

// Parses the text; on a bad line sets `error` to "line N: ..." and returns false.
bool ParseBootDescription(const std::string& text, const std::string& baseDirectory,
                          const std::string& programDirectory, BootDescription* boot,
                          std::string* error);

// Reads and parses the boot file at `path`; an unreadable file, a directory or a description
// without a program is refused. Relative paths are taken from the file's directory.
bool ReadBootDescription(const std::string& path, const std::string& programDirectory,
                         BootDescription* boot, std::string* error);

}  // namespace host::kernel
