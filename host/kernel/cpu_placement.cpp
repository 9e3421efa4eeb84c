#include "host/kernel/cpu_placement.h"

#include <sched.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

#include <cerrno>
#include <cstddef>
#include <cstdio>
#include <cstring>

#include "host/common/posix_call.h"

namespace host::kernel {
namespace {

// Tries to bind the claim's name; the socket is the claim, or -1 with errno: EADDRINUSE when
// someone else holds it, else why no claim can be made (no descriptor left: EMFILE).
int TryClaim(const std::string& name) {
  int s = QBX_POSIX_TRY(socket(AF_UNIX, SOCK_DGRAM | SOCK_CLOEXEC, 0));
  if (s == -1) return -1;
  sockaddr_un address{};
  address.sun_family = AF_UNIX;
  // Abstract namespace: a leading NUL, no file, released when the last descriptor closes.
  std::memcpy(address.sun_path + 1, name.data(),
              std::min(name.size(), sizeof address.sun_path - 2));
  auto length = static_cast<socklen_t>(offsetof(sockaddr_un, sun_path) + 1 + name.size());
  if (QBX_POSIX_TRY(bind(s, reinterpret_cast<sockaddr*>(&address), length)) == 0) return s;
  const int error = errno;
  QBX_POSIX_CALL(close(s));
  errno = error;
  return -1;
}

// More slots than robots ever run side by side; beyond them the robot shares the start CPU.
constexpr int kSlots = 64;

}  // namespace

bool ParseCpuChoice(const std::string& text, CpuChoice* choice) {
  if (text == "one" || text == "all") {
    *choice = {text == "one" ? CpuChoice::Kind::kOne : CpuChoice::Kind::kAll, -1};
    return true;
  }
  if (text.empty() || text.size() > 4 ||
      text.find_first_not_of("0123456789") != std::string::npos) {
    return false;
  }
  *choice = {CpuChoice::Kind::kFixed, std::stoi(text)};
  return true;
}

CpuClaim::CpuClaim(CpuClaim&& other) noexcept : cpu_(other.cpu_), socket_(other.socket_) {
  other.socket_ = -1;
}

CpuClaim& CpuClaim::operator=(CpuClaim&& other) noexcept {
  if (this != &other) {
    if (socket_ != -1) QBX_POSIX_CALL(close(socket_));
    cpu_ = other.cpu_;
    socket_ = other.socket_;
    other.socket_ = -1;
  }
  return *this;
}

CpuClaim::~CpuClaim() {
  if (socket_ != -1) QBX_POSIX_CALL(close(socket_));
}

void CpuClaim::Place(pid_t pid) const {
  if (cpu_ < 0 || cpu_ >= CPU_SETSIZE) return;
  cpu_set_t set;
  CPU_ZERO(&set);
  CPU_SET(cpu_, &set);
  QBX_POSIX_TRY(sched_setaffinity(pid, sizeof set, &set));  // a process that has died needs none
}

CpuClaim ClaimCpu(const std::vector<int>& allowed, size_t start, const std::string& prefix) {
  if (allowed.empty()) return {};
  // Slot 0 of every CPU first, then slot 1, ...: the first free slot found is on a CPU with the
  // fewest claims.
  for (int slot = 0; slot < kSlots; ++slot) {
    for (size_t i = 0; i < allowed.size(); ++i) {
      int cpu = allowed[(start + i) % allowed.size()];
      int s = TryClaim(prefix + "-" + std::to_string(cpu) + "-" + std::to_string(slot));
      if (s != -1) return CpuClaim(cpu, s);
      // What fails one claim fails them all: said once, and the robot shares the start CPU.
      if (errno != EADDRINUSE) {
        std::fprintf(stderr, "zelko: cannot claim a CPU: %s; sharing CPU %d\n",
                     std::strerror(errno), allowed[start % allowed.size()]);
        return CpuClaim(allowed[start % allowed.size()], -1);
      }
    }
  }
  return CpuClaim(allowed[start % allowed.size()], -1);
}

std::vector<int> AllowedCpus() {
  cpu_set_t set;
  CPU_ZERO(&set);
  std::vector<int> cpus;
  if (QBX_POSIX_CALL(sched_getaffinity(0, sizeof set, &set)) != 0) return cpus;
  for (int c = 0; c < CPU_SETSIZE; ++c) {
    if (CPU_ISSET(c, &set)) cpus.push_back(c);
  }
  return cpus;
}

CpuClaim PlaceRobot(const CpuChoice& choice) {
  if (choice.kind == CpuChoice::Kind::kAll) return {};
  CpuClaim claim = choice.kind == CpuChoice::Kind::kFixed
                       ? CpuClaim(choice.cpu, -1)
                       : ClaimCpu(AllowedCpus(), static_cast<size_t>(getpid()), "qbx-cpu");
  if (claim.cpu() < 0 || claim.cpu() >= CPU_SETSIZE) return {};
  cpu_set_t set;
  CPU_ZERO(&set);
  CPU_SET(claim.cpu(), &set);
  if (QBX_POSIX_CALL(sched_setaffinity(0, sizeof set, &set)) != 0) {
    std::fprintf(stderr, "zelko: cannot run on CPU %d; running on every CPU\n", claim.cpu());
    return {};
  }
  return claim;
}

}  // namespace host::kernel
