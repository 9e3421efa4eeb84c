/*
 * Drives the designed robot proxy against a fake kernel that stands in for name lookup, calls and
 * console. A test sets the kernel's names, its call handler or its call status, runs a proxy
 * method, then checks the result together with the recorded request bytes and log. The entry {71,
 * 0} gives the object id found by name, and the selector of a call comes from the proxy method.
 */
#include "services/dr/designed_robot_proxy.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <string>
#include <vector>

#include "tests/support/fake_kernel.h"

namespace {

class DesignedRobotProxyTest : public ::testing::Test {
 protected:
  DesignedRobotProxyTest() { kernel.names["ODesignedRobot"] = {71, 0}; }
  qbxtest::FakeKernel kernel;
  ODesignedRobotProxy proxy;
};

// The design text of a reply: 32 bytes from offset 4, as the designed robot wrote them.
void WriteDesign(void* reply, const char* text, size_t n, int32_t status) {
  // With the text in bytes 4 to 35 and the status in bytes 36 to 39, the reply is exactly the 40
  // bytes the handler expects.
  auto* bytes = static_cast<uint8_t*>(reply);
  std::memcpy(bytes + 4, text, n);
  std::memcpy(bytes + 36, &status, 4);
}

TEST_F(DesignedRobotProxyTest, RobotDesignIsCopiedBoundedAndTerminated) {
  struct Case {
    const char* text;
    size_t n;
    const char* expected;
  };
  // The first text brings its own terminator as its eighth byte. The second fills all 32 bytes
  // without one, so the proxy must give up the last character: 31 letters and digits remain before
  // the zero.
  const Case cases[] = {
      {"QBX-110", 8, "QBX-110"},
      {"ABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789", 32, "ABCDEFGHIJKLMNOPQRSTUVWXYZ01234"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.expected);
    kernel.onCall = [&](OServiceEntry target, const std::vector<uint8_t>& req, void* reply,
                        size_t size) {
      EXPECT_EQ(target, (OServiceEntry{71, 13}));
      EXPECT_TRUE(req.empty());
      EXPECT_EQ(size, 40u);
      WriteDesign(reply, c.text, c.n, 0);
      return OStatus{0};
    };
    char design[33];
    std::memset(design, 'x', sizeof design);
    EXPECT_EQ(proxy.GetRobotDesign(design), 0);
    EXPECT_EQ(std::string(design), c.expected);
    EXPECT_EQ(design[32], 'x');  // nothing beyond the caller's 32 bytes
  }
  EXPECT_EQ(kernel.log.front(), "Find ODesignedRobot");
  // Both cases use the same proxy, so a single lookup shows that the found object is kept between
  // calls.
  EXPECT_EQ(std::count(kernel.log.begin(), kernel.log.end(), "Find ODesignedRobot"), 1);
}

// No handler writes a reply here, so the status the proxy preset comes back and the stale text
// must give way to an empty one.
TEST_F(DesignedRobotProxyTest, UntouchedDesignReplyIsEmptyWithStatusOne) {
  char design[32] = "stale";
  EXPECT_EQ(proxy.GetRobotDesign(design), 1);
  EXPECT_EQ(std::string(design), "");
}

// When the lookup fails, the outputs still get defined values (-1 and 0) and no call is made.
TEST_F(DesignedRobotProxyTest, FindDesignDataWithoutDesignedRobot) {
  kernel.names.clear();
  MemoryRegionID id = 5;
  int32_t size = 5;
  EXPECT_EQ(proxy.FindDesignData("MOTION", &id, &size), 29);
  EXPECT_EQ(id, -1);
  EXPECT_EQ(size, 0);
  EXPECT_TRUE(kernel.calls.empty());
  EXPECT_EQ(kernel.console, "");
}

TEST_F(DesignedRobotProxyTest, RequestsCarryTheirRecords) {
  kernel.onCall = [](OServiceEntry target, const std::vector<uint8_t>&, void* reply, size_t) {
    auto* w = static_cast<int32_t*>(reply);
    // Just these two selectors are answered with a status of 0 behind their results; the other
    // requests run into the preset 1.
    if (target.selector == 11) {
      w[1] = 44;
      w[2] = 300;
      w[3] = 0;
    }
    if (target.selector == 4) {
      w[1] = 45;
      w[2] = 0;
    }
    return OStatus{0};
  };
  MemoryRegionID id = 0;
  int32_t size = 0;
  EXPECT_EQ(proxy.FindDesignData("MOTION", &id, &size), 0);
  EXPECT_EQ(id, 44);
  EXPECT_EQ(size, 300);
  EXPECT_EQ(proxy.NewObjectListData(&id), 0);
  EXPECT_EQ(id, 45);
  EXPECT_EQ(proxy.DeleteDesignData(44), 1);
  EXPECT_EQ(proxy.RequireMWInfo(3), 1);  // the preset status word stays when nothing answers it

  ASSERT_EQ(kernel.calls.size(), 4u);
  EXPECT_EQ(kernel.calls[0].bytes.size(), 132u);
  EXPECT_STREQ(reinterpret_cast<const char*>(kernel.calls[0].bytes.data() + 4), "MOTION");
  EXPECT_EQ(kernel.calls[1].bytes, (std::vector<uint8_t>{0, 0, 0, 0}));
  // Little-endian words 15, 44, 0 and 1: the id sits in the second word and the preset status in
  // the last.
  EXPECT_EQ(kernel.calls[2].bytes,
            (std::vector<uint8_t>{15, 0, 0, 0, 44, 0, 0, 0, 0, 0, 0, 0, 1, 0, 0, 0}));
  EXPECT_EQ(kernel.calls[3].target.selector, 8);
  EXPECT_EQ(kernel.calls[3].bytes, (std::vector<uint8_t>{11, 0, 0, 0, 3, 0, 0, 0, 1, 0, 0, 0}));
}

// The kernel's 9 appears only in the console line; the caller gets 2, which differs from the 1 of
// an unanswered reply.
TEST_F(DesignedRobotProxyTest, FailedCallLogsThePlace) {
  kernel.callStatus = 9;
  char design[32];
  EXPECT_EQ(proxy.GetRobotDesign(design), 2);
  EXPECT_EQ(kernel.console,
            "[oid:00000064,prio:1] ODesignedRobotProxy::GetRobotDesign() : Call() error 9\n");
}

}  // namespace
