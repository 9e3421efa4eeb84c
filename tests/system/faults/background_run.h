// The processes of a run, and zelko started in the background, for the tests that signal or kill
// the kernel from outside and check that nothing of the robot is left behind.
//
//   qbxtest::BackgroundRun run("program S hostile_object spin\n");
//   ASSERT_TRUE(run.AwaitConsoleLine("S", "spinning"));
//   run.Signal(SIGTERM);
//   EXPECT_EQ(run.Wait(), 143);
//   EXPECT_EQ(qbxtest::AwaitNoProcessOfRun(run.directory), (std::vector<pid_t>{}));
#pragma once

#include <sys/types.h>

#include <string>
#include <vector>

namespace qbxtest {

// Live processes (zombies aside) whose environment names the output folder DIRECTORY/out: the
// object processes of the run booted there and whatever they started.
std::vector<pid_t> ProcessesOfRun(const std::string& directory);
// Waits up to timeoutMs until no process of the run is left; the ones still there.
std::vector<pid_t> AwaitNoProcessOfRun(const std::string& directory, int timeoutMs = 5000);

// How zelko is started, beyond its boot text.
struct StartAs {
  // Ignored when zelko starts, as nohup leaves SIGHUP; SIGHUP, SIGINT, SIGTERM and SIGPIPE take
  // their default action otherwise.
  std::vector<int> ignoredSignals;
  int standardOutput = -1;  // a descriptor for its standard output; -1: DIRECTORY/stdout.txt
};

class BackgroundRun {
 public:
  // Writes the boot text into a fresh directory and starts zelko on it (output DIRECTORY/out).
  explicit BackgroundRun(const std::string& bootText, const StartAs& start = {});
  // Kills zelko if it still runs.
  ~BackgroundRun();
  BackgroundRun(const BackgroundRun&) = delete;
  BackgroundRun& operator=(const BackgroundRun&) = delete;

  // Waits up to timeoutMs until the console of the object NAME holds the line.
  bool AwaitConsoleLine(const std::string& name, const std::string& line,
                        int timeoutMs = 20000) const;
  // Waits up to timeoutMs until the process of the object NAME is in the state ('T': stopped).
  bool AwaitState(const std::string& name, char state, int timeoutMs = 20000) const;
  // Waits until the object NAME is under way: its console holds the line or, when the line is
  // empty, its process is stopped.
  bool AwaitUnderWay(const std::string& name, const std::string& line) const {
    return line.empty() ? AwaitState(name, 'T') : AwaitConsoleLine(name, line);
  }
  void Signal(int signal) const;
  // Waits for zelko to end: its exit status, or -1 when a signal ended it.
  int Wait();
  std::vector<std::string> KernelLog() const;

  std::string directory;
  pid_t pid = -1;
};

}  // namespace qbxtest
