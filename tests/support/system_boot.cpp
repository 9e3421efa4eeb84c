/*
 * Runs the kernel program for a test as a child process and gathers what it left. BootSystem
 * writes the boot text into a directory of its own, builds one shell command and hands it to
 * RunCommand, which forks, applies the options in the child and starts the shell; the files are
 * read back once the child has ended. RunZelko takes a shorter path through std::system. A
 * BootRun's directory goes with its last copy, while scratch directories share one static list
 * that is cleared at program exit.
 */
#include "tests/support/system_boot.h"

#include <fcntl.h>
#include <grp.h>
#include <gtest/gtest.h>
#include <sched.h>
#include <sys/mount.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <stdexcept>
#include <utility>

namespace qbxtest {
namespace {

// A regular file's bytes; nothing of a device planted in its place (/dev/full reads for ever).
std::string ReadFile(const std::string& path) {
  std::error_code ignored;
  // The error code keeps a missing path from throwing: it counts as not regular and reads as
  // empty, so a run that left no log yields no lines.
  if (!std::filesystem::is_regular_file(path, ignored)) return "";
  std::ifstream in(path, std::ios::binary);
  std::stringstream s;
  s << in.rdbuf();
  return s.str();
}

// A final line feed adds no empty line, but blank lines inside are kept: "a\n\nb\n" gives "a", ""
// and "b".
std::vector<std::string> Lines(const std::string& text) {
  std::vector<std::string> lines;
  std::stringstream in(text);
  for (std::string line; std::getline(in, line);) lines.push_back(line);
  return lines;
}

// The search goes on behind the inserted text, so a replacement that contains `from` is not
// replaced again. `from` must not be empty: it would match at every position and the loop would
// not end.
std::string Replace(std::string text, const std::string& from, const std::string& to) {
  for (size_t at = text.find(from); at != std::string::npos; at = text.find(from, at + to.size())) {
    text.replace(at, from.size(), to);
  }
  return text;
}

bool KeepRuns() {
  const char* keep = std::getenv("QBX_KEEP_RUNS");
  // A variable set to the empty string counts as unset.
  return keep != nullptr && *keep != '\0';
}

bool CurrentTestFailed() {
  const ::testing::TestInfo* test = ::testing::UnitTest::GetInstance()->current_test_info();
  // Between tests there is no current test, which counts as not failed.
  return test != nullptr && test->result()->Failed();
}

// Scratch directories of the whole test program, removed at its end when every test passed.
struct ScratchDirectories {
  std::vector<std::string> paths;
  ~ScratchDirectories() {
    if (KeepRuns() || ::testing::UnitTest::GetInstance()->failed_test_count() > 0) return;
    std::error_code ignored;
    for (const std::string& path : paths) std::filesystem::remove_all(path, ignored);
  }
};

std::string NewDirectory() {
  const char* tmp = std::getenv("TMPDIR");
  std::string pattern = std::string(tmp ? tmp : "/tmp") + "/qbx-boot-XXXXXX";
  // mkdtemp writes the chosen name over the X's in place and makes the directory for its owner
  // alone, which is why BootSystem has to hand it over before a run as another user.
  if (mkdtemp(pattern.data()) == nullptr) throw std::runtime_error("mkdtemp failed");
  return pattern;
}

}  // namespace

// QBX_TRANSPORT (socket or shm), QBX_CPU (one, all or a CPU number) and QBX_ROBOT (in-kernel or
// process) run every boot of the test program on that transport, that placement and that form of
// the simulated robot; a suite timed under QBX_CPU=all against the default shows what the
// placement does to many robots at once.
std::string DesignArguments() {
  std::string arguments;
  for (const auto& [variable, option] :
       {std::pair{"QBX_TRANSPORT", "--transport "}, std::pair{"QBX_CPU", "--cpu "},
        std::pair{"QBX_ROBOT", "--robot "}}) {
    const char* value = std::getenv(variable);
    // Each option ends in a space so that the next can follow: QBX_TRANSPORT=shm with QBX_CPU=2
    // gives "--transport shm --cpu 2 ".
    if (value != nullptr && *value != '\0') arguments += std::string(option) + value + " ";
  }
  return arguments;
}

namespace {

bool WriteProcFile(const std::string& path, const std::string& text) {
  std::ofstream file(path);
  file << text;
  // Flushed here so that a write /proc refuses shows in the stream's state before it is returned.
  file.flush();
  return static_cast<bool>(file);
}

// A mount namespace of this process's own, whose mounts reach no other.
bool OwnMountNamespace() {
  if (unshare(CLONE_NEWNS) != 0) {
    // The ids are read before unshare: in a new user namespace they show as the overflow id until
    // the maps are written.
    const std::string uid = std::to_string(getuid());
    const std::string gid = std::to_string(getgid());
    // Without privilege the kernel accepts gid_map only after setgroups is denied, so the order
    // matters. A map such as "1000 1000 1" keeps the one id as it was.
    if (unshare(CLONE_NEWUSER | CLONE_NEWNS) != 0 ||
        !WriteProcFile("/proc/self/setgroups", "deny") ||
        !WriteProcFile("/proc/self/uid_map", uid + " " + uid + " 1") ||
        !WriteProcFile("/proc/self/gid_map", gid + " " + gid + " 1")) {
      return false;
    }
  }
  // A new namespace starts with copies of the old mounts and their propagation; made private, they
  // pass no later mount on.
  return mount(nullptr, "/", nullptr, MS_REC | MS_PRIVATE, nullptr) == 0;
}

// Runs the shell command as the options say; its exit status, or -1 when it did not exit.
int RunCommand(const std::string& command, const BootOptions& options, const std::string& out) {
  const pid_t child = fork();
  if (child == 0) {
    // The disk comes first, while the child still has its privileges and before a limit could stop
    // the filling. Failures leave through _exit, since a normal exit would run the destructors
    // copied from the test process and could remove its scratch directories.
    if (options.fullDisk && !MountFullDisk(out)) _exit(125);
    for (const auto& [resource, value] : options.limits) {
      rlimit limit{static_cast<rlim_t>(value), static_cast<rlim_t>(value)};
      if (setrlimit(resource, &limit) != 0) _exit(126);
    }
    // The user id goes last: once it is given up, the groups can no longer be changed. The limits
    // are set earlier because raising a hard one needs privilege too.
    if (options.user != static_cast<uid_t>(-1) &&
        (setgroups(0, nullptr) != 0 || setgid(options.user) != 0 || setuid(options.user) != 0)) {
      _exit(126);
    }
    execl("/bin/sh", "sh", "-c", command.c_str(), static_cast<char*>(nullptr));
    _exit(127);
  }
  int status = 0;
  if (child < 0 || waitpid(child, &status, 0) != child) return -1;
  return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

}  // namespace

// Moves the calling process into the new namespace for good, so callers here run it in a forked
// child.
bool MountFullDisk(const std::string& directory) {
  if (!OwnMountNamespace() ||
      mount("qbx-full-disk", directory.c_str(), "tmpfs", MS_NOSUID | MS_NODEV, "size=16k") != 0) {
    return false;
  }
  const int fd = open((directory + "/.filler").c_str(), O_WRONLY | O_CREAT | O_CLOEXEC, 0600);
  if (fd < 0) return false;
  static const char kBlock[4096] = {};
  // Halves the block from 4096 down to 1 byte, writing each size until it fails, so that not even
  // a single byte fits at the end.
  for (size_t size = sizeof kBlock; size > 0; size /= 2) {
    while (write(fd, kBlock, size) > 0) {
    }
  }
  // errno still belongs to the last failed write; it must be read before close can change it.
  const bool full = errno == ENOSPC;
  close(fd);
  return full;
}

bool CanMountFullDisk() {
  const std::string directory = ScratchDirectory();
  const pid_t child = fork();
  if (child == 0) _exit(MountFullDisk(directory) ? 0 : 1);
  int status = 0;
  return child > 0 && waitpid(child, &status, 0) == child && WIFEXITED(status) &&
         WEXITSTATUS(status) == 0;
}

std::string BinDirectory() {
  const char* bin = std::getenv("QBX_BIN");
  if (!bin) throw std::runtime_error("QBX_BIN is not set");
  return bin;
}

std::string SourceDirectory() {
  const char* source = std::getenv("QBX_SOURCE");
  if (!source) throw std::runtime_error("QBX_SOURCE is not set");
  return source;
}

std::vector<std::string> BootRun::Console(const std::string& name) const {
  return Lines(ConsoleText(name));
}

std::string BootRun::ConsoleText(const std::string& name) const {
  return ReadFile(directory + "/out/" + name + ".console");
}

std::vector<std::string> BootRun::LogOf(const std::string& prefix) const {
  std::vector<std::string> lines;
  for (const auto& l : kernelLog) {
    if (l.rfind(prefix, 0) == 0) lines.push_back(l);
  }
  return lines;
}

std::string ScratchDirectory() {
  static ScratchDirectories directories;
  directories.paths.push_back(NewDirectory());
  return directories.paths.back();
}

void WriteFile(const std::string& path, const std::string& text) {
  std::filesystem::create_directories(std::filesystem::path(path).parent_path());
  std::ofstream out(path);
  out << text;
  if (!out) throw std::runtime_error("cannot write " + path);
}

BootRun BootSystem(const std::string& bootText, const std::string& kernelArguments) {
  BootOptions options;
  options.kernelArguments = kernelArguments;
  return BootSystem(bootText, options);
}

BootRun BootSystem(const std::string& bootText, const BootOptions& options) {
  BootRun run;
  run.directory = NewDirectory();
  // The pointer is null, yet its deleter still runs with the last copy. It holds its own copy of
  // the path and asks about test failure only then, so a BootRun should not outlive its test.
  run.removal = std::shared_ptr<void>(nullptr, [directory = run.directory](void*) {
    if (KeepRuns() || CurrentTestFailed()) return;
    std::error_code ignored;
    std::filesystem::remove_all(directory, ignored);
  });
  std::string text = Replace(bootText, "{source}", SourceDirectory());
  {
    std::ofstream boot(run.directory + "/test.boot");
    boot << text << "\n";
  }
  // Runs before the handover below, so that files it makes change owner as well.
  if (options.prepare) {
    std::filesystem::create_directories(run.directory + "/out");
    options.prepare(run.directory + "/out");
  }
  if (options.user != static_cast<uid_t>(-1)) {
    for (const auto& entry : std::filesystem::recursive_directory_iterator(run.directory)) {
      // lchown changes a link itself, not its target. The iterator does not visit the top
      // directory, which is handed over separately.
      if (lchown(entry.path().c_str(), options.user, options.user) != 0) {
        throw std::runtime_error("cannot hand over " + entry.path().string());
      }
    }
    if (chown(run.directory.c_str(), options.user, options.user) != 0) {
      throw std::runtime_error("cannot hand over " + run.directory);
    }
  }
  const std::string standardOutput =
      options.standardOutput.empty() ? run.directory + "/stdout.txt" : options.standardOutput;
  std::string command = BinDirectory() + "/" + options.kernel + " " + run.directory +
                        "/test.boot --output " + run.directory + "/out " + DesignArguments() +
                        options.kernelArguments + " > " + standardOutput + " 2> " + run.directory +
                        "/stderr.txt";
  // The mount point has to exist before the child mounts over it. The mount is invisible here, so
  // kernel.log reads as empty after such a run, while stdout.txt and stderr.txt lie outside it.
  if (options.fullDisk) std::filesystem::create_directories(run.directory + "/out");
  run.exitStatus = RunCommand(command, options, run.directory + "/out");
  run.output = ReadFile(run.directory + "/stdout.txt");
  run.kernelLog = Lines(ReadFile(run.directory + "/out/kernel.log"));
  run.errors = ReadFile(run.directory + "/stderr.txt");
  return run;
}

KernelRun RunZelko(const std::string& words, const std::string& folder) {
  const std::string dir = ScratchDirectory();
  // With a folder given, a relative QBX_BIN would be resolved from there. If cd fails, the kernel
  // is not started and both texts stay empty.
  const std::string command = (folder.empty() ? "" : "cd " + folder + " && ") + BinDirectory() +
                              "/zelko " + words + " " + DesignArguments() + " > " + dir +
                              "/stdout.txt 2> " + dir + "/stderr.txt";
  const int status = std::system(command.c_str());
  return {WIFEXITED(status) ? WEXITSTATUS(status) : -1, ReadFile(dir + "/stdout.txt"),
          ReadFile(dir + "/stderr.txt")};
}

std::string ReadText(const std::string& path) { return ReadFile(path); }

// Paths in the file are relative to config/boot; {source} is left for BootSystem to fill in. The
// output line is dropped so that --output decides. Replacement is by exact text: MainJob(500)
// yields "runlength 500" only while the file says "runlength 23000".
std::string MainJob(int ms) {
  std::string text = ReadFile(SourceDirectory() + "/config/boot/default.boot");
  text = Replace(text, "../../flashcard", "{source}/flashcard");
  text = Replace(text, "../connect/", "{source}/config/connect/");
  text = Replace(text, "../scenarios/", "{source}/config/scenarios/");
  text = Replace(text, "output ../../out", "");
  return Replace(text, "runlength 23000", "runlength " + std::to_string(ms));
}

std::string SystemObjectPrograms(const std::string& scenarioPath) {
  return "program OServiceManager OServiceManager\n"
         "program OSystemLogger OSystemLogger\n"
         "program FileSystemManager FileSystemManager\n"
         "program ODesignedRobot ODesignedRobot\n"
         "program OVirtualRobot OVirtualRobot --scenario " +
         scenarioPath + "\n";
}

}  // namespace qbxtest
