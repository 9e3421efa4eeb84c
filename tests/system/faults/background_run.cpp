#include "tests/system/faults/background_run.h"

#include <dirent.h>
#include <fcntl.h>
#include <signal.h>
#include <sys/wait.h>
#include <time.h>
#include <unistd.h>

#include <csignal>
#include <cstdlib>
#include <sstream>
#include <stdexcept>

#include "tests/support/system_boot.h"

namespace qbxtest {
namespace {

// What can be read of the file: a process's files under /proc may go while they are read.
std::string ReadFile(const std::string& path) {
  std::string text;
  const int fd = open(path.c_str(), O_RDONLY | O_CLOEXEC);
  if (fd == -1) return text;
  char chunk[4096];
  for (ssize_t n; (n = read(fd, chunk, sizeof chunk)) > 0;)
    text.append(chunk, static_cast<size_t>(n));
  close(fd);
  return text;
}

std::vector<std::string> Lines(const std::string& text) {
  std::vector<std::string> lines;
  std::istringstream in(text);
  for (std::string line; std::getline(in, line);) lines.push_back(line);
  return lines;
}

// The state letter of a process ("pid (comm) S ..."); 0 when it is gone.
char StateOf(pid_t pid) {
  const std::string stat = ReadFile("/proc/" + std::to_string(pid) + "/stat");
  const size_t close = stat.rfind(')');
  return close == std::string::npos || close + 2 >= stat.size() ? '\0' : stat[close + 2];
}

bool EnvironmentHolds(pid_t pid, const std::string& variable) {
  std::istringstream vars(ReadFile("/proc/" + std::to_string(pid) + "/environ"));
  for (std::string var; std::getline(vars, var, '\0');) {
    if (var == variable) return true;
  }
  return false;
}

// Processes whose environment holds every one of the variables.
std::vector<pid_t> ProcessesWith(const std::vector<std::string>& variables) {
  std::vector<pid_t> found;
  DIR* proc = opendir("/proc");
  if (proc == nullptr) return found;
  while (dirent* entry = readdir(proc)) {
    const pid_t pid = static_cast<pid_t>(std::atol(entry->d_name));
    if (pid <= 0 || pid == getpid()) continue;
    bool all = true;
    for (const auto& v : variables) all = all && EnvironmentHolds(pid, v);
    const char state = StateOf(pid);
    if (all && state != 0 && state != 'Z' && state != 'X') found.push_back(pid);
  }
  closedir(proc);
  return found;
}

void Pause(long ms) {
  timespec t{ms / 1000, (ms % 1000) * 1000000};
  nanosleep(&t, nullptr);
}

// Polls the condition every 10 ms for at most timeoutMs.
template <typename Condition>
bool Within(int timeoutMs, Condition condition) {
  for (int waited = 0;; waited += 10) {
    if (condition()) return true;
    if (waited >= timeoutMs) return false;
    Pause(10);
  }
}

std::string OutputVariable(const std::string& directory) {
  return "QBX_OUTPUT=" + directory + "/out";
}

}  // namespace

std::vector<pid_t> ProcessesOfRun(const std::string& directory) {
  return ProcessesWith({OutputVariable(directory)});
}

std::vector<pid_t> AwaitNoProcessOfRun(const std::string& directory, int timeoutMs) {
  std::vector<pid_t> left;
  Within(timeoutMs, [&] {
    left = ProcessesOfRun(directory);
    return left.empty();
  });
  return left;
}

BackgroundRun::BackgroundRun(const std::string& bootText, const StartAs& start)
    : directory(ScratchDirectory()) {
  WriteFile(directory + "/test.boot", bootText);
  // The same command line as a boot in the foreground, its words split by the shell.
  const std::string toStandardOutput =
      start.standardOutput < 0 ? " > " + directory + "/stdout.txt" : "";
  const std::string command = "exec " + BinDirectory() + "/zelko " + directory +
                              "/test.boot --output " + directory + "/out " + DesignArguments() +
                              toStandardOutput + " 2> " + directory + "/stderr.txt";
  pid = fork();
  if (pid == -1) throw std::runtime_error("fork failed");
  if (pid == 0) {
    // As from an interactive shell, but for the signals the test ignores: the shell leaves a
    // signal it was started with ignored as it is, and so does its exec.
    for (int signal : {SIGHUP, SIGINT, SIGTERM, SIGPIPE}) std::signal(signal, SIG_DFL);
    for (int signal : start.ignoredSignals) std::signal(signal, SIG_IGN);
    if (start.standardOutput >= 0 && dup2(start.standardOutput, STDOUT_FILENO) < 0) _exit(126);
    execl("/bin/sh", "sh", "-c", command.c_str(), static_cast<char*>(nullptr));
    _exit(127);
  }
}

BackgroundRun::~BackgroundRun() {
  if (pid <= 0) return;
  kill(pid, SIGKILL);
  waitpid(pid, nullptr, 0);
}

bool BackgroundRun::AwaitConsoleLine(const std::string& name, const std::string& line,
                                     int timeoutMs) const {
  return Within(timeoutMs, [&] {
    for (const auto& l : Lines(ReadFile(directory + "/out/" + name + ".console"))) {
      if (l == line) return true;
    }
    return false;
  });
}

bool BackgroundRun::AwaitState(const std::string& name, char state, int timeoutMs) const {
  return Within(timeoutMs, [&] {
    for (pid_t p : ProcessesWith({OutputVariable(directory), "QBX_NAME=" + name})) {
      if (StateOf(p) == state) return true;
    }
    return false;
  });
}

void BackgroundRun::Signal(int signal) const { kill(pid, signal); }

int BackgroundRun::Wait() {
  int status = 0;
  if (waitpid(pid, &status, 0) != pid) return -1;
  pid = -1;
  return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

std::vector<std::string> BackgroundRun::KernelLog() const {
  return Lines(ReadFile(directory + "/out/kernel.log"));
}

}  // namespace qbxtest
