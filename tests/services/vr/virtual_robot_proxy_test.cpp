/*
 * Checks the proxy that turns calls into messages for the robot service. Synchronous calls wait
 * for a reply that onCall fills in, while asynchronous ones take an id from a pool, send a message
 * carrying that id and the reply address, and keep the id in use until DoneAsync(). The pool is
 * shared by all proxies in the process, so a test has to return what it took. Message layouts are
 * checked word by word at fixed byte offsets.
 */
#include "services/vr/virtual_robot_proxy.h"

#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "tests/support/fake_kernel.h"

namespace {

constexpr OServiceEntry kRobot{70, 0};
constexpr OServiceEntry kReplyTo{100, 9};

// Copies the word out, so the offset needs no alignment, but offset + 4 must not exceed the size
// of the message.
uint32_t Word(const std::vector<uint8_t>& bytes, size_t offset) {
  uint32_t w;
  std::memcpy(&w, bytes.data() + offset, 4);
  return w;
}

class VirtualRobotProxyTest : public ::testing::Test {
 protected:
  VirtualRobotProxyTest() { kernel.names["OVirtualRobot"] = kRobot; }
  // Ids left in use would shrink the pool for later tests: one of them takes all 32, and another
  // expects none in use.
  ~VirtualRobotProxyTest() override {
    for (AsyncReqID id : held) (void)OVirtualRobotProxy::asyncIDManager_.Free(id);
  }
  qbxtest::FakeKernel kernel;
  OVirtualRobotProxy proxy;
  std::vector<AsyncReqID> held;  // ids this test did not give back; the pool is process-wide
};

TEST_F(VirtualRobotProxyTest, MissingRobotGivesSixAndTouchesNothing) {
  kernel.names.clear();
  int32_t primitive = 123;
  EXPECT_EQ(proxy.Open("PRM:/r1/c1-Joint2:j1", &primitive), 6);
  // A missing robot is detected before any output is written, unlike the refusals further down,
  // which set the id to -1.
  EXPECT_EQ(primitive, 123);
  AsyncReqID id = 5;
  EXPECT_EQ(proxy.WriteAsync(nullptr, 0, kReplyTo, &id), 6);
  EXPECT_EQ(id, 5u);
  EXPECT_EQ(proxy.Control(8, nullptr, 0, nullptr, 0), 6);
  EXPECT_TRUE(kernel.calls.empty());
  EXPECT_TRUE(kernel.sent.empty());
  // Three calls make three lookups, so a failed lookup is not remembered and a robot that appears
  // later can be found.
  EXPECT_EQ(kernel.log, (std::vector<std::string>{"Find OVirtualRobot", "Find OVirtualRobot",
                                                  "Find OVirtualRobot"}));
}

TEST_F(VirtualRobotProxyTest, OpenSendsTheLocatorAndTakesTheReply) {
  struct Case {
    OStatus replyStatus;
    int32_t replyId;
    OStatus callStatus;
    OStatus result;
    int32_t id;
  };
  const Case cases[] = {
      {0, 17, 0, 0, 17},    // known locator
      {16, 17, 0, 16, -1},  // the robot's refusal passes through, id -1
      {0, 17, 3, 2, -1},    // failed Call
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.replyStatus * 100 + c.callStatus);
    kernel.calls.clear();
    kernel.onCall = [&](OServiceEntry, const std::vector<uint8_t>&, void* reply, size_t size) {
      EXPECT_EQ(size, 12u);
      // Returning early leaves the reply buffer as the proxy prepared it, so the 17 of this row
      // never reaches the proxy.
      if (c.callStatus != 0) return c.callStatus;
      int32_t words[3] = {1025, c.replyStatus, c.replyId};
      std::memcpy(reply, words, sizeof words);
      return OStatus{0};
    };
    int32_t id = 0;
    EXPECT_EQ(proxy.Open("PRM:/r1/c1-Joint2:j1", &id), c.result);
    EXPECT_EQ(id, c.id);
    ASSERT_EQ(kernel.calls.size(), 1u);
    const auto& req = kernel.calls[0];
    EXPECT_EQ(req.target, (OServiceEntry{70, 4}));
    // One word for the message number leaves 128 bytes for the locator text.
    ASSERT_EQ(req.bytes.size(), 132u);
    EXPECT_EQ(Word(req.bytes, 0), 1024u);
    EXPECT_STREQ(reinterpret_cast<const char*>(req.bytes.data() + 4), "PRM:/r1/c1-Joint2:j1");
  }
  int32_t id = 0;
  EXPECT_EQ(proxy.Open(nullptr, &id), 4);
  EXPECT_EQ(id, -1);
}

TEST_F(VirtualRobotProxyTest, UntouchedCloseReplyReadsOne) {
  // No handler writes a reply here, so the result is the status the proxy put into the buffer
  // beforehand.
  EXPECT_EQ(proxy.Close(17), 1);
  ASSERT_EQ(kernel.calls.size(), 1u);
  EXPECT_EQ(kernel.calls[0].target.selector, 5);
  EXPECT_EQ(kernel.calls[0].bytes,
            (std::vector<uint8_t>{0x01, 0x04, 0, 0, 1, 0, 0, 0, 17, 0, 0, 0}));
}

TEST_F(VirtualRobotProxyTest, DataRecordCarriesItemsAndPadsTheRest) {
  OVRData items[2] = {{{5, 6, 7, 8}}, {{9, 10, 11, 12}}};
  AsyncReqID id = 0;
  ASSERT_EQ(proxy.TransferAsync(items, 2, kReplyTo, &id), 0);
  held.push_back(id);
  ASSERT_EQ(kernel.sent.size(), 1u);
  const auto& msg = kernel.sent[0];
  EXPECT_EQ(msg.target, (OServiceEntry{70, 8}));
  // Five header words and eight slots of 16 bytes make 20 + 128 = 148, whatever the number of
  // items in use.
  ASSERT_EQ(msg.bytes.size(), 148u);
  EXPECT_EQ(Word(msg.bytes, 0), 1026u);
  EXPECT_EQ(Word(msg.bytes, 4), 100u);
  EXPECT_EQ(Word(msg.bytes, 8), 9u);
  EXPECT_EQ(Word(msg.bytes, 12), id);
  EXPECT_EQ(Word(msg.bytes, 16), 2u);
  EXPECT_EQ(Word(msg.bytes, 20), 5u);
  // The last word of item 1 lies at 20 + 16 + 12 = 48.
  EXPECT_EQ(Word(msg.bytes, 48), 12u);
  for (size_t item = 2; item < 8; ++item) {
    size_t at = 20 + 16 * item;
    // An unused slot is not all zeros: its first word is 1 and the other three are 0.
    EXPECT_EQ(Word(msg.bytes, at), 1u);
    EXPECT_EQ(Word(msg.bytes, at + 4) | Word(msg.bytes, at + 8) | Word(msg.bytes, at + 12), 0u);
  }
  OVRData nine[9] = {};
  EXPECT_EQ(proxy.ReadAsync(nine, 9, kReplyTo, &id), 4);  // no room in the record
  EXPECT_EQ(kernel.sent.size(), 1u);
}

TEST_F(VirtualRobotProxyTest, PoolOfThirtyTwoIdsIsFirstFreedFirstReused) {
  std::vector<AsyncReqID> ids;
  for (int i = 0; i < 32; ++i) {
    AsyncReqID id = 0;
    ASSERT_EQ(proxy.WriteAsync(nullptr, 0, kReplyTo, &id), 0);
    ids.push_back(id);
  }
  held = ids;
  AsyncReqID id = 0;
  // An exhausted pool gives 10 and an id of all ones, and no 33rd message is sent.
  EXPECT_EQ(proxy.ControlAsync(8, nullptr, 0, kReplyTo, &id), 10);
  EXPECT_EQ(id, 0xFFFFFFFFu);
  EXPECT_EQ(kernel.sent.size(), 32u);

  EXPECT_EQ(proxy.DoneAsync(ids[5]), 0);
  // An id can be given back once; a second attempt is refused in the same way as 0, which is not
  // in use.
  EXPECT_EQ(proxy.DoneAsync(ids[5]), 4104);
  EXPECT_EQ(proxy.DoneAsync(0), 4104);
  ASSERT_EQ(proxy.ControlAsync(8, nullptr, 0, kReplyTo, &id), 0);
  // Only this id was free, so it must come back. All 32 are then in use again, which matches the
  // copy in held.
  EXPECT_EQ(id, ids[5]);
  const auto& msg = kernel.sent.back().bytes;
  ASSERT_EQ(msg.size(), 224u);
  EXPECT_EQ(Word(msg, 12), 100u);
  EXPECT_EQ(Word(msg, 16), 9u);
  EXPECT_EQ(Word(msg, 20), ids[5]);
}

TEST_F(VirtualRobotProxyTest, FailedSendGivesTheIdBackAtOnce) {
  kernel.sendStatus = 3;
  AsyncReqID id = 77;
  EXPECT_EQ(proxy.WriteAsync(nullptr, 0, kReplyTo, &id), 2);
  // A failed send reports id 0, unlike the all ones of an exhausted pool.
  EXPECT_EQ(id, 0u);
  EXPECT_EQ(OVirtualRobotProxy::asyncIDManager_.InUse(), 0);
}

TEST_F(VirtualRobotProxyTest, ControlCopiesOnlyWhatTheCallerAsks) {
  kernel.onCall = [](OServiceEntry, const std::vector<uint8_t>& req, void* reply, size_t size) {
    EXPECT_EQ(size, 224u);
    EXPECT_EQ(req.size(), 224u);
    auto* words = static_cast<int32_t*>(reply);
    EXPECT_EQ(words[0], 1027);
    // The proxy fills the reply buffer before the call, so a robot that leaves it untouched reads
    // as -1 here and not as zero.
    EXPECT_EQ(words[2], -1);
    words[1] = 0;
    words[8] = 0x11223344;
    return OStatus{0};
  };
  int32_t data = 42;
  uint8_t out[4] = {9, 9, 9, 9};
  // An output size of 0 copies nothing, even though the buffer pointer is valid.
  EXPECT_EQ(proxy.Control(14, &data, 4, out, 0), 0);
  EXPECT_EQ(out[0], 9);
  EXPECT_EQ(proxy.Control(14, &data, 4, out, 2), 0);
  // The reply data starts at word 8, and 0x11223344 is stored low byte first, so two bytes give
  // 0x44 and 0x33.
  EXPECT_EQ(out[0], 0x44);
  EXPECT_EQ(out[1], 0x33);
  EXPECT_EQ(out[2], 9);
  const auto& req = kernel.calls.back().bytes;
  EXPECT_EQ(Word(req, 0), 1027u);
  EXPECT_EQ(Word(req, 4), 1u);
  EXPECT_EQ(Word(req, 8), 14u);
  EXPECT_EQ(Word(req, 12), 0xFFFFFFFFu);
  EXPECT_EQ(Word(req, 16), 0xFFFFFFFFu);
  EXPECT_EQ(Word(req, 20), 0u);
  EXPECT_EQ(Word(req, 24), 4u);
  EXPECT_EQ(Word(req, 32), 42u);

  // A record of 224 bytes with data from byte 32 has room for 192, so 193 is the smallest size
  // that must be refused.
  uint8_t big[193] = {};
  EXPECT_EQ(proxy.Control(18, big, sizeof big, nullptr, 0), 4);
  kernel.onCall = nullptr;
  kernel.callStatus = 5;
  EXPECT_EQ(proxy.Control(14, &data, 4, out, 4), 2);
}

}  // namespace
