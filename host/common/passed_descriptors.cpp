#include "host/common/passed_descriptors.h"

#include <unistd.h>

#include <cstring>
#include <vector>

#include "host/common/posix_call.h"

namespace host {
namespace {

// Every descriptor of the message's SCM_RIGHTS records, in order. The lengths are the system's,
// which counts only what it installed.
std::vector<int> Arrived(const msghdr& msg) {
  std::vector<int> fds;
  if (msg.msg_control == nullptr) return fds;
  for (const cmsghdr* c = CMSG_FIRSTHDR(&msg); c != nullptr;
       c = CMSG_NXTHDR(const_cast<msghdr*>(&msg), const_cast<cmsghdr*>(c))) {
    if (c->cmsg_level != SOL_SOCKET || c->cmsg_type != SCM_RIGHTS || c->cmsg_len < CMSG_LEN(0)) {
      continue;
    }
    const size_t count = (c->cmsg_len - CMSG_LEN(0)) / sizeof(int);
    for (size_t i = 0; i < count; ++i) {
      int passed;
      std::memcpy(&passed, CMSG_DATA(c) + i * sizeof(int), sizeof passed);
      fds.push_back(passed);
    }
  }
  return fds;
}

}  // namespace

std::string TakePassedDescriptors(const msghdr& msg, int* fd, bool keep) {
  if (fd) *fd = -1;
  std::vector<int> fds = Arrived(msg);
  const bool cutShort = (msg.msg_flags & MSG_CTRUNC) != 0 && fds.size() >= kDescriptorRoom;
  size_t first = 0;
  if (!cutShort && keep && fd && !fds.empty()) {
    *fd = fds[0];
    first = 1;
  }
  for (size_t i = first; i < fds.size(); ++i) {
    int surplus = fds[i];  // a plain variable: the POSIX-call lambda captures it
    QBX_POSIX_CALL(close(surplus));
  }
  if (!cutShort) return {};
  return "control message cut short: more than " + std::to_string(kDescriptorRoom) +
         " descriptors passed with one packet";
}

}  // namespace host
