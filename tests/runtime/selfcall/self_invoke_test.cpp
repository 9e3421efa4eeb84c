/*
 * Exercises calls that a program makes to its own entries, where the entry runs inside the send
 * and must answer before it returns. Sending opens a reply box, ReplySelf fills the innermost
 * waiting one, and ReceiveSelf or CleanSelfRBox finishes it; CallSelf joins send and receive.
 * Tests install a behaviour in one shared entry and read back what it saw through globals. The
 * waiting boxes are shared state too, so the fixture checks that none is left.
 */
#include "runtime/selfcall/self_invoke.h"

#include <gtest/gtest.h>

#include <cstring>

#include "tests/runtime/comm/comm_kernel.h"

namespace {

constexpr int kEntry = 9;
// Nineteen characters and the terminating zero.
const char kAnswer[20] = "twenty byte answer.";

// What the called entry does, set by each test.
int (*entryBehaviour)(void*) = nullptr;
void* lastMessage = nullptr;
// What the reply inside the entry returned, as opposed to what the caller of the entry got; -1 if
// no behaviour ran.
OStatus lastReplyStatus = -1;

void Entry(void* message) {
  lastMessage = message;
  lastReplyStatus = entryBehaviour ? entryBehaviour(message) : -1;
}

struct SelfInvoke : ::testing::Test {
  void SetUp() override {
    qbxtest::CommKernel();
    qbxtest::SelfEntries()[kEntry] = &Entry;
    entryBehaviour = nullptr;
    lastMessage = nullptr;
    lastReplyStatus = -1;
  }
  // A box left waiting would carry over into the next test, where a stray ReplySelf could answer
  // it.
  void TearDown() override { EXPECT_TRUE(SelfReplyBuffer_.empty()); }
};

TEST_F(SelfInvoke, AnsweredCallDeliversTheReply) {
  entryBehaviour = [](void*) { return ReplySelf(kAnswer, sizeof kAnswer); };
  int message = 5;
  char buffer[20] = {};
  EXPECT_EQ(CallSelf(kEntry, &message, sizeof message, buffer, sizeof buffer), 0);
  // The entry gets the caller's own pointer, not a copy of the message.
  EXPECT_EQ(lastMessage, &message);
  EXPECT_EQ(lastReplyStatus, 0);
  EXPECT_STREQ(buffer, kAnswer);
}

TEST_F(SelfInvoke, SendStatuses) {
  // A non-null marker that is never dereferenced: it proves that a failed send overwrites the box
  // pointer with null.
  SelfReplyMsgInfo* box = reinterpret_cast<SelfReplyMsgInfo*>(1);
  EXPECT_EQ(SendSelfWithRBox(kEntry, "x", 1, nullptr), 5);
  EXPECT_EQ(SendSelfWithRBox(77, "x", 1, &box), 16);  // not in the entry table
  EXPECT_EQ(box, nullptr);
  entryBehaviour = nullptr;  // the entry does not answer
  box = reinterpret_cast<SelfReplyMsgInfo*>(1);
  // Once the entry has returned without a reply, none can come any more, so the send fails at once
  // instead of leaving a waiting box.
  EXPECT_EQ(SendSelfWithRBox(kEntry, "x", 1, &box), 19);
  EXPECT_EQ(box, nullptr);
  EXPECT_EQ(SendSelfWithRBox(kEntry, "x", 0, &box), 19);
  EXPECT_EQ(lastMessage, nullptr);  // a message of size 0 is passed as null
}

TEST_F(SelfInvoke, ReplyIntoTooSmallBufferIs24AndCleaningFreesTheBox) {
  entryBehaviour = [](void*) { return ReplySelf(kAnswer, sizeof kAnswer); };
  SelfReplyMsgInfo* box = nullptr;
  ASSERT_EQ(SendSelfWithRBox(kEntry, "x", 1, &box), 0);
  char small[16];
  size_t size = 0;
  EXPECT_EQ(ReceiveSelf(box, small, sizeof small, &size), 24);
  // The size reported is that of the whole reply, 20, not the 16 that would fit. As the box stays
  // answered, the caller could retry with a larger buffer.
  EXPECT_EQ(size, 20u);
  EXPECT_EQ(box->state, SelfReplyMsgInfo::kAnswered);  // unchanged
  EXPECT_EQ(CleanSelfRBox(box), 0);
  EXPECT_EQ(ReceiveSelf(box, small, sizeof small, &size), 18);
  EXPECT_EQ(CallSelf(kEntry, "x", 1, small, sizeof small), 24);
}

TEST_F(SelfInvoke, SecondReplyForOneCallIs19) {
  entryBehaviour = [](void*) {
    EXPECT_EQ(ReplySelf(kAnswer, 4), 0);
    return ReplySelf(kAnswer, 4);
  };
  char buffer[4];
  EXPECT_EQ(CallSelf(kEntry, "x", 1, buffer, sizeof buffer), 0);
  EXPECT_EQ(lastReplyStatus, 19);
  EXPECT_EQ(ReplySelf(kAnswer, 4), 19);  // nothing pending
}

// A nested self-call: the inner reply answers the inner box, the outer reply the outer one.
TEST_F(SelfInvoke, NestedCallsAnswerInnermostFirst) {
  // Being constexpr, it can be used in the lambda below without a capture. A capture would stop
  // that lambda from converting to the plain function pointer in entryBehaviour.
  constexpr int kInner = 10;
  qbxtest::SelfEntries()[kInner] = [](void*) {
    EXPECT_TRUE(SelfCallPending());
    (void)ReplySelf("in", 3);
  };
  entryBehaviour = [](void*) {
    char inner[3] = {};
    // Two boxes wait during this call. The inner reply removes its own, so the later "out" reaches
    // the outer caller.
    EXPECT_EQ(CallSelf(kInner, "y", 1, inner, sizeof inner), 0);
    EXPECT_STREQ(inner, "in");
    return ReplySelf("out", 4);
  };
  char outer[4] = {};
  EXPECT_FALSE(SelfCallPending());
  EXPECT_EQ(CallSelf(kEntry, "x", 1, outer, sizeof outer), 0);
  EXPECT_STREQ(outer, "out");
}

TEST_F(SelfInvoke, BoxStatesThroughReceiveAndClean) {
  // A box cleaned while it waits is abandoned; its late answer frees it with 18.
  entryBehaviour = [](void*) {
    // While the entry runs, the last element is the box of the call that started it.
    SelfReplyMsgInfo* waiting = SelfReplyBuffer_.back();
    EXPECT_EQ(ReceiveSelf(waiting, nullptr, 0, nullptr), 28);
    EXPECT_EQ(CleanSelfRBox(waiting), 0);
    EXPECT_EQ(waiting->state, SelfReplyMsgInfo::kAbandoned);
    EXPECT_EQ(ReceiveSelf(waiting, nullptr, 0, nullptr), 18);
    EXPECT_EQ(CleanSelfRBox(waiting), 18);
    return ReplySelf("late", 5);
  };
  SelfReplyMsgInfo* box = nullptr;
  // The sender sees the same 19 as for an entry that never replied; the 18 goes to the late
  // replier.
  EXPECT_EQ(SendSelfWithRBox(kEntry, "x", 1, &box), 19);
  EXPECT_EQ(lastReplyStatus, 18);
  EXPECT_EQ(box, nullptr);

  // A reply of size 0 answers without data.
  entryBehaviour = [](void*) { return ReplySelf(nullptr, 0); };
  ASSERT_EQ(SendSelfWithRBox(kEntry, "x", 1, &box), 0);
  // Starts nonzero to show that the receive really writes the 0.
  size_t size = 99;
  EXPECT_EQ(ReceiveSelf(box, nullptr, 0, &size), 0);
  EXPECT_EQ(size, 0u);
}

}  // namespace
