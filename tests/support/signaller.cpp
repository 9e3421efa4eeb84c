#include "tests/support/signaller.h"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <sstream>
#include <stdexcept>
#include <string>

#include "tests/support/system_boot.h"

namespace qbxtest {
namespace {

// Opened for reading and writing, a FIFO never blocks its opener and never reads an end.
int OpenFifo(const std::string& path) {
  if (mkfifo(path.c_str(), 0600) != 0) throw std::runtime_error("cannot make FIFO " + path);
  const int fd = open(path.c_str(), O_RDWR | O_CLOEXEC);
  if (fd == -1) throw std::runtime_error("cannot open FIFO " + path);
  return fd;
}

}  // namespace

Signaller::Signaller() {
  const std::string folder = ScratchDirectory();
  requests_ = OpenFifo(folder + "/requests");
  answers_ = OpenFifo(folder + "/answers");
  if (pipe2(stop_, O_CLOEXEC) != 0) throw std::runtime_error("cannot make a pipe");
  setenv("QBX_TEST_SIGNALLER", folder.c_str(), 1);
  server_ = std::thread([this] { Serve(); });
}

Signaller::~Signaller() {
  unsetenv("QBX_TEST_SIGNALLER");
  (void)!write(stop_[1], "x", 1);
  server_.join();
  for (int fd : {requests_, answers_, stop_[0], stop_[1]}) close(fd);
}

// Each request is one line "PID SIGNAL", written whole (it is far shorter than a pipe's atomic
// write); each is answered with a line of its own.
void Signaller::Serve() {
  std::string pending;
  for (;;) {
    pollfd fds[2] = {{requests_, POLLIN, 0}, {stop_[0], POLLIN, 0}};
    if (poll(fds, 2, -1) == -1 && errno == EINTR) continue;
    if (fds[1].revents != 0) return;
    char bytes[64];
    const ssize_t n = read(requests_, bytes, sizeof bytes);
    if (n <= 0) continue;
    pending.append(bytes, static_cast<size_t>(n));
    for (size_t end; (end = pending.find('\n')) != std::string::npos;) {
      std::istringstream words(pending.substr(0, end));
      pending.erase(0, end + 1);
      long pid = 0;
      int signal = 0;
      int result = EINVAL;
      if (words >> pid >> signal && pid > 0) {
        result = kill(static_cast<pid_t>(pid), signal) == 0 ? 0 : errno;
      }
      const std::string answer = std::to_string(result) + "\n";
      (void)!write(answers_, answer.data(), answer.size());
    }
  }
}

}  // namespace qbxtest
