// Boots a boot description with the real host kernel (build/bin/zelko) and reads back what the run
// left: the kernel's log, each object's console lines, the kernel's output and exit status.
//
//   auto run = qbxtest::BootSystem(R"(
//     program A zelko_testobject
//     program B zelko_testobject call:A:4:7
//   )");
//   EXPECT_EQ(run.Console("B"), (std::vector<std::string>{...}));
//
// The text may use {source} for the repository root (QBX_SOURCE); programs without a '/' are found
// in build/bin (QBX_BIN). Each run gets a fresh directory (its boot file and output) under the
// system temp directory; `output` is set there unless the text names one. The directory goes with
// the last copy of its BootRun unless the running test has failed or QBX_KEEP_RUNS is set, so a
// failure leaves everything there to look at. QBX_TRANSPORT=socket (or shm) boots every run on that
// transport between the kernel and the programs, QBX_ROBOT=process (or in-kernel) with the
// simulated robot in that form.
#pragma once

#include <sys/types.h>

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <utility>
#include <vector>

namespace qbxtest {

struct BootRun {
  int exitStatus = -1;
  std::string output;                  // the kernel's standard output
  std::string errors;                  // the kernel's standard error, its objects' too
  std::vector<std::string> kernelLog;  // kernel.log, line by line
  std::string directory;               // where the boot file and output live
  std::shared_ptr<void> removal;       // removes the directory with the last copy

  // Console lines of one object (without their line feeds); a last line without line feed is
  // included as it is.
  std::vector<std::string> Console(const std::string& name) const;
  // The raw console bytes of one object.
  std::string ConsoleText(const std::string& name) const;
  // Kernel log lines that begin with the prefix (e.g. "A: ").
  std::vector<std::string> LogOf(const std::string& prefix) const;
};

BootRun BootSystem(const std::string& bootText, const std::string& kernelArguments = "");

// How the kernel process is started, beyond its boot text and arguments.
struct BootOptions {
  std::string kernelArguments;
  // Resource limits of the kernel process, which its objects inherit: {RLIMIT_..., value}, set
  // as both the soft and the hard limit.
  std::vector<std::pair<int, uint64_t>> limits;
  // Where the kernel's standard output goes; empty for DIRECTORY/stdout.txt (BootRun::output).
  std::string standardOutput;
  // Called with the output directory, made empty beforehand, before the kernel starts.
  std::function<void(const std::string&)> prepare;
  // A user and group id to run the kernel as, when the test runs as root; -1 for the test's own.
  // The run's directory is handed to that user.
  uid_t user = static_cast<uid_t>(-1);
  // The kernel program, in build/bin.
  std::string kernel = "zelko";
  // The output folder on a file system without room (MountFullDisk), seen by the kernel and its
  // programs alone: every write into a file there fails with ENOSPC, and nothing of it is left
  // after the run. Where no such file system can be made (CanMountFullDisk), the run fails.
  bool fullDisk = false;
};
BootRun BootSystem(const std::string& bootText, const BootOptions& options);

// Mounts over `directory`, in a mount namespace this process makes for itself (in a user namespace
// of its own when it may not make one otherwise), a small file system filled to the last byte: a
// full disk. False when the process may do neither.
bool MountFullDisk(const std::string& directory);
// Whether a process of this test may mount a full disk (tried in a child).
bool CanMountFullDisk();

// The main job's boot description (config/boot/default.boot) with its paths in the source tree and
// its run cut to `ms` of virtual time; the output goes where BootSystem puts it.
std::string MainJob(int ms);

// The boot lines of a whole robot's system objects, the simulated robot playing the scenario file.
std::string SystemObjectPrograms(const std::string& scenarioPath);

// Runs build/bin/zelko with the words as they stand (boot file and options, in any order), from
// `folder` when one is given, on the transport, placement and robot form of the test program
// (QBX_TRANSPORT, QBX_CPU, QBX_ROBOT). For what the command line and the terminal show; BootSystem
// reads a run's files.
struct KernelRun {
  int status = -1;
  std::string out;  // standard output
  std::string err;  // standard error
};
KernelRun RunZelko(const std::string& words, const std::string& folder = "");

// A file's bytes; empty when it cannot be read.
std::string ReadText(const std::string& path);

// Environment helpers of the system tests.
std::string BinDirectory();
std::string SourceDirectory();
// The kernel options every boot of the test program gets from QBX_TRANSPORT, QBX_CPU and QBX_ROBOT.
std::string DesignArguments();

// A fresh empty directory under the system temp directory, for files a test writes (scenarios,
// engine scripts, storage roots). Removed when the test program ends unless a test failed or
// QBX_KEEP_RUNS is set.
std::string ScratchDirectory();
// Writes the text to the path, making its parent directories; throws when it cannot.
void WriteFile(const std::string& path, const std::string& text);

}  // namespace qbxtest
