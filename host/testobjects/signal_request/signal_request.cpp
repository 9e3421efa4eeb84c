/*
 * Sends a signal directly, or passes the request through one FIFO and takes the result from
 * another when a signaller folder is set.
 */
#include "host/testobjects/signal_request/signal_request.h"

#include <fcntl.h>
#include <signal.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <string>

namespace host::testobjects {
namespace {

// Writes the whole text into the FIFO.
bool WriteAll(const std::string& path, const std::string& text) {
  // Opening a FIFO for writing blocks until some process has it open for reading.
  const int fd = open(path.c_str(), O_WRONLY | O_CLOEXEC);
  if (fd == -1) return false;
  const bool ok = write(fd, text.data(), text.size()) == static_cast<ssize_t>(text.size());
  close(fd);
  return ok;
}

// Reads one line (without its line feed) from the FIFO.
bool ReadLine(const std::string& path, std::string* line) {
  const int fd = open(path.c_str(), O_RDONLY | O_CLOEXEC);
  if (fd == -1) return false;
  // Starting at 0 makes an immediate end of file count as failure; so does a line of 32 or more
  // characters, whose line feed is never reached.
  char c = 0;
  while (line->size() < 32 && read(fd, &c, 1) == 1 && c != '\n') *line += c;
  close(fd);
  return c == '\n';
}

}  // namespace

int SignalThroughTest(pid_t pid, int signal) {
  const char* folder = std::getenv("QBX_TEST_SIGNALLER");
  if (folder == nullptr) return kill(pid, signal) == 0 ? 0 : errno;
  const std::string base(folder);
  std::string answer;
  // A failed write skips the read, which could otherwise wait for an answer to a request never
  // made.
  if (!WriteAll(base + "/requests", std::to_string(pid) + " " + std::to_string(signal) + "\n") ||
      !ReadLine(base + "/answers", &answer)) {
    return EIO;
  }
  return std::atoi(answer.c_str());
}

}  // namespace host::testobjects
