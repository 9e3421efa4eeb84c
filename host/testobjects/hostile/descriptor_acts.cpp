#include "host/testobjects/hostile/descriptor_acts.h"

#include <fcntl.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

#include "host/common/channel.h"
#include "host/common/wire.h"
#include "host/loader/loader.h"
#include "runtime/libc/console_stream.h"

namespace {

// Passed along with every descriptor the channel passes, while an act runs.
std::vector<int> surplus;

}  // namespace

// The program is linked with --wrap=sendmsg (CMakeLists.txt): each sendmsg of the loader's channel
// comes here first, so that a descriptor the channel passes takes the surplus along in the same
// control message, on either transport (with the packet on the socket, or with the marker of a
// ring's frame).
extern "C" ssize_t __real_sendmsg(int socket, const msghdr* msg, int flags);  // NOLINT

extern "C" ssize_t __wrap_sendmsg(int socket, const msghdr* msg, int flags) {  // NOLINT
  const cmsghdr* c = surplus.empty() ? nullptr : CMSG_FIRSTHDR(msg);
  if (c == nullptr || c->cmsg_type != SCM_RIGHTS || c->cmsg_len != CMSG_LEN(sizeof(int))) {
    return __real_sendmsg(socket, msg, flags);
  }
  std::vector<int> fds(1);
  std::memcpy(fds.data(), CMSG_DATA(c), sizeof(int));
  fds.insert(fds.end(), surplus.begin(), surplus.end());
  const size_t bytes = sizeof(int) * fds.size();
  std::vector<uint64_t> control((CMSG_SPACE(bytes) + 7) / 8);  // aligned as a cmsghdr
  msghdr more = *msg;
  more.msg_control = control.data();
  more.msg_controllen = CMSG_SPACE(bytes);
  cmsghdr* out = CMSG_FIRSTHDR(&more);
  out->cmsg_level = SOL_SOCKET;
  out->cmsg_type = SCM_RIGHTS;
  out->cmsg_len = CMSG_LEN(bytes);
  std::memcpy(CMSG_DATA(out), fds.data(), bytes);
  return __real_sendmsg(socket, &more, flags);
}

namespace hostile {
namespace {

// Asks the kernel for the time itself, passing fd (unless -1) along; the kernel's status.
int32_t AskTheTime(int fd) {
  namespace wire = host::wire;
  host::loader::State& s = host::loader::L();
  host::loader::FlushReply();
  const wire::PacketHead head{static_cast<uint32_t>(wire::Op::kNow), 0};
  if (!s.channel->Send(&head, sizeof head, nullptr, 0, fd)) host::loader::KernelGone();
  int passed = -1;
  const long n = s.channel->Receive(s.receiveBuffer.data(), s.receiveBuffer.size() * 8, &passed);
  if (passed != -1) close(passed);
  if (n <= 0) host::loader::KernelGone();
  wire::PacketHead answerHead{};
  wire::ResultRecord result{};
  if (static_cast<size_t>(n) < sizeof answerHead + sizeof result) return -1;
  const auto* bytes = reinterpret_cast<const uint8_t*>(s.receiveBuffer.data());
  std::memcpy(&answerHead, bytes, sizeof answerHead);
  std::memcpy(&result, bytes + sizeof answerHead, sizeof result);
  if (answerHead.op != static_cast<uint32_t>(wire::Op::kResult)) return -1;
  host::loader::TakeView(result.view);
  return result.status;
}

}  // namespace

void PassDescriptors(const std::vector<std::string>& words) {
  const int count = std::stoi(words[1]);
  const int requests = std::stoi(words[2]);
  std::vector<int> fds;
  for (int i = 0; i < count; ++i) fds.push_back(open("/dev/null", O_RDONLY | O_CLOEXEC));
  if (!fds.empty()) surplus.assign(fds.begin() + 1, fds.end());
  int answered = 0;
  for (int i = 0; i < requests; ++i) {
    if (AskTheTime(fds.empty() ? -1 : fds[0]) == host::wire::kOk) ++answered;
  }
  surplus.clear();
  for (int fd : fds) close(fd);
  ConsolePrintf("pass-fds: %d requests with %d descriptors each, %d answered with status 0\n",
                requests, count, answered);
}

}  // namespace hostile
