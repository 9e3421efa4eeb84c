// The one path every received descriptor takes: the first of a packet is handed over when the
// packet is taken, every other one is closed, and a control message cut short with its room full
// breaks the channel, while one cut short because the receiver had no descriptor free does not.
#include "host/common/passed_descriptors.h"

#include <fcntl.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

namespace {

struct Case {
  const char* name;
  int arrived;  // descriptors in the control message
  bool cutShort;
  bool keep;
  bool wantsFd;
  bool handedOver;  // the first is handed over
  const char* fault;
};

const char kCutShort[] =
    "control message cut short: more than 2 descriptors passed with one packet";

// clang-format off
const Case kCases[] = {
    {"None", 0, false, true, true, false, ""},
    {"OneTaken", 1, false, true, true, true, ""},
    {"OneOfAPacketDropped", 1, false, false, true, false, ""},
    {"OneNobodyWants", 1, false, true, false, false, ""},
    {"TwoTaken", 2, false, true, true, true, ""},
    {"TwoOfAPacketDropped", 2, false, false, true, false, ""},
    {"RoomFullAndCutShort", 2, true, true, true, false, kCutShort},
    {"ReceiverOutOfDescriptors", 0, true, true, true, false, ""},
    {"ReceiverHadRoomForOne", 1, true, true, true, true, ""},
};
// clang-format on

class PassedDescriptors : public ::testing::TestWithParam<Case> {};

TEST_P(PassedDescriptors, TheFirstIsHandedOverAndEveryOtherClosed) {
  const Case& c = GetParam();
  std::vector<int> fds;
  for (int i = 0; i < c.arrived; ++i) fds.push_back(open("/dev/null", O_RDONLY | O_CLOEXEC));
  host::ReceivedControl control;
  msghdr msg{};
  msg.msg_control = control.bytes;
  msg.msg_controllen = c.arrived > 0 ? CMSG_SPACE(sizeof(int) * fds.size()) : 0;
  msg.msg_flags = c.cutShort ? MSG_CTRUNC : 0;
  if (c.arrived > 0) {
    cmsghdr* record = CMSG_FIRSTHDR(&msg);
    record->cmsg_level = SOL_SOCKET;
    record->cmsg_type = SCM_RIGHTS;
    record->cmsg_len = CMSG_LEN(sizeof(int) * fds.size());
    std::memcpy(CMSG_DATA(record), fds.data(), sizeof(int) * fds.size());
  }
  int fd = 0;
  EXPECT_EQ(host::TakePassedDescriptors(msg, c.wantsFd ? &fd : nullptr, c.keep), c.fault);
  if (c.wantsFd) {
    EXPECT_EQ(fd, c.handedOver ? fds[0] : -1);
  }
  for (size_t i = 0; i < fds.size(); ++i) {
    SCOPED_TRACE(i);
    const bool stillOpen = fcntl(fds[i], F_GETFD) != -1;
    EXPECT_EQ(stillOpen, i == 0 && c.handedOver);
    if (stillOpen) close(fds[i]);
  }
}

INSTANTIATE_TEST_SUITE_P(Cases, PassedDescriptors, ::testing::ValuesIn(kCases),
                         [](const auto& info) { return std::string(info.param.name); });

}  // namespace
