// Messages, replies, shared memory and bad requests between object processes on the real kernel.
#include <gtest/gtest.h>

#include "tests/support/system_boot.h"

namespace {

using Lines = std::vector<std::string>;

// The lines B printed after DoStart (its actions), up to its DoStop.
Lines Actions(const qbxtest::BootRun& run, const std::string& name) {
  Lines all = run.Console(name);
  Lines out;
  bool on = false;
  // The order of the three checks keeps both markers out of the result: DoStop ends the loop
  // before the push, and DoStart switches collecting on only after it. Without a DoStart the
  // result is empty; without a DoStop, as for an object that died, it runs to the end of the
  // console.
  for (const auto& l : all) {
    if (l == "DoStop") break;
    if (on) out.push_back(l);
    if (l == "DoStart") on = true;
  }
  return out;
}

TEST(KernelMessages, CallSendAndReplyBoxCarryOnlyTheRepliedBytes) {
  auto run = qbxtest::BootSystem(
      "program A zelko_testobject\n"
      "program B zelko_testobject call:A:4:7,8 call:A:5:1,2,3 call:A:6 rbox:A:4:9 rbox:A:6 "
      "send:A:9 call:A:9\n");
  // The word eeeeeeee stands wherever no reply wrote: selector 4 returns the two words it was
  // given and leaves the other two alone. Selector 6 ends without replying, which gives its caller
  // status 7 through a Call and a reply box alike. Selector 9 replies with the sender's oid and
  // its count, here 2 and 1.
  EXPECT_EQ(Actions(run, "B"),
            (Lines{"call:A:4:7,8 -> status 0 reply 00000007 00000008 eeeeeeee eeeeeeee",
                   "call:A:5:1,2,3 -> status 0 reply 11111111 eeeeeeee eeeeeeee eeeeeeee",
                   "call:A:6 -> status 7 reply eeeeeeee eeeeeeee eeeeeeee eeeeeeee",
                   "rbox:A:4:9 -> status 0 reply 00000009 eeeeeeee eeeeeeee eeeeeeee",
                   "rbox:A:6 -> status 7 reply eeeeeeee eeeeeeee eeeeeeee eeeeeeee",
                   "send:A:9 -> status 0 reply eeeeeeee eeeeeeee eeeeeeee eeeeeeee",
                   "call:A:9 -> status 0 reply 00000002 00000001 eeeeeeee eeeeeeee"}));
  // The sent message waits until B's invocation ends, so the Call is counted first. Both carry
  // B's OID as the kernel saw it.
  EXPECT_EQ(Actions(run, "A"),
            (Lines{"silent", "silent", "count 1 from oid 2", "count 2 from oid 2"}));
}

TEST(KernelMessages, ReplyAfterANestedCallAnswersTheCallerAndABusyCalleeFails) {
  // B calls A's relay, which first calls D (answered) and then B itself (on the stack: busy).
  auto run = qbxtest::BootSystem(
      "program A zelko_testobject\n"
      "program D zelko_testobject\n"
      "program B zelko_testobject call:A:13:2,4,77 call:A:13:3,4,78\n");
  // The relay's words are target oid, selector and value. With 2,4,77 it calls D, whose echo comes
  // back as status 0 and 4d, which is 77. With 3,4,78 the target is B, still waiting in its own
  // call, so the inner status is 6 and 78 is never echoed. The outer call succeeds both times,
  // because A itself did reply.
  EXPECT_EQ(Actions(run, "B"),
            (Lines{"call:A:13:2,4,77 -> status 0 reply 00000000 0000004d eeeeeeee eeeeeeee",
                   "call:A:13:3,4,78 -> status 0 reply 00000006 eeeeeeee eeeeeeee eeeeeeee"}));
}

TEST(KernelMessages, AbortEndsOnlyItsInvocationAndTheObjectServesOn) {
  auto run = qbxtest::BootSystem(
      "program A zelko_testobject\n"
      "program B zelko_testobject call:A:7 call:A:9 call:A:7 call:A:4:5\n");
  EXPECT_EQ(Actions(run, "A"), (Lines{"abort() called", "count 1 from oid 2", "abort() called"}));
  // To its caller an aborted invocation looks like one that ended without a reply, status 7, and
  // not like a dead process, status 8. The calls in between are answered as usual.
  EXPECT_EQ(Actions(run, "B"),
            (Lines{"call:A:7 -> status 7 reply eeeeeeee eeeeeeee eeeeeeee eeeeeeee",
                   "call:A:9 -> status 0 reply 00000002 00000001 eeeeeeee eeeeeeee",
                   "call:A:7 -> status 7 reply eeeeeeee eeeeeeee eeeeeeee eeeeeeee",
                   "call:A:4:5 -> status 0 reply 00000005 eeeeeeee eeeeeeee eeeeeeee"}));
}

TEST(KernelMessages, CrashOfOneObjectFailsItsWaitersAndSparesTheOthers) {
  // The send gets status 0 because it was queued while A lived, which does not promise delivery.
  // The call that kills A returns 8 to the waiting B, the next one no longer finds A and gets 3,
  // and D still answers.
  auto run = qbxtest::BootSystem(
      "program A zelko_testobject\n"
      "program D zelko_testobject\n"
      "program B zelko_testobject send:A:9 rbox:A:4:1 call:A:8 call:A:4:1 call:D:4:5\n");
  // clang-format off
  EXPECT_EQ(Actions(run, "B"),
            (Lines{"send:A:9 -> status 0 reply eeeeeeee eeeeeeee eeeeeeee eeeeeeee",
                   "rbox:A:4:1 -> status 0 reply 00000001 eeeeeeee eeeeeeee eeeeeeee",
                   "call:A:8 -> status 8 reply eeeeeeee eeeeeeee eeeeeeee eeeeeeee",
                   "find A failed",
                   "call:A:4:1 -> status 3 reply eeeeeeee eeeeeeee eeeeeeee eeeeeeee",
                   "call:D:4:5 -> status 0 reply 00000005 eeeeeeee eeeeeeee eeeeeeee"}));
  // clang-format on
  EXPECT_EQ(run.LogOf("A: "),
            (Lines{"A: started as oid 1", "A: entry table registered (15 entries)",
                   "A: start-up follow-up {13, 15}", "A: end of start-up", "A: Init -> status 0",
                   "A: Start -> status 0", "A: died (signal 6)"}));
  // A's log stops at its death, without Stop or Destroy; D's has to run to its regular end.
  EXPECT_EQ(run.LogOf("D: ").back(), "D: Destroy -> status 3");
}

TEST(KernelMessages, SharedRegionsFollowTheAttachPermission) {
  // B gets status 0 for the private region as well: the refusal shows only when A tries to attach,
  // as status 11. The words A reads end in the region's number, so a mix-up of regions 1 and 3
  // would show.
  auto run = qbxtest::BootSystem(
      "program A zelko_testobject\n"
      "program B zelko_testobject share:A private:A share:A\n");
  // clang-format off
  EXPECT_EQ(Actions(run, "B"), (Lines{"share:A -> region 1 status 0",
                                      "private:A -> region 2 status 0",
                                      "share:A -> region 3 status 0"}));
  // clang-format on
  EXPECT_EQ(Actions(run, "A"),
            (Lines{"attach 1 -> status 0 0 word cafe0001 same base 1", "attach 2 -> status 11",
                   "attach 3 -> status 0 0 word cafe0003 same base 1"}));
}

TEST(KernelMessages, BadRequestsGetAnErrorAndTheKernelKeepsRunning) {
  // Some of the bad actions try more than one request, so six of them print nine lines. The plain
  // call comes last on purpose: its correct echo of 6 shows that requests and answers are still in
  // step after all the errors.
  auto run = qbxtest::BootSystem(
      "program A zelko_testobject\n"
      "program B zelko_testobject bad:console bad:size bad:region bad:lifecycle bad:selector "
      "bad:self-call call:A:4:6\n");
  // clang-format off
  EXPECT_EQ(Actions(run, "B"),
            (Lines{"bad console -> -1", "bad size -> 9", "bad region -> 10",
                   "bad region delete -> 10", "bad attach flags -> 9",
                   "destroy sent by an object -> 16", "unregistered selector -> 5",
                   "unknown object -> 3", "call to itself -> 6",
                   "call:A:4:6 -> status 0 reply 00000006 eeeeeeee eeeeeeee eeeeeeee"}));
  // clang-format on
  EXPECT_EQ(run.LogOf("B: refused"),
            (Lines{"B: refused request: console record of the wrong size",
                   "B: refused request: message record of the wrong size"}));
  // A was not harmed by B's requests: its log still closes with the Destroy of a normal shutdown,
  // whose usual status in these runs is 3.
  EXPECT_EQ(run.LogOf("A: ").back(), "A: Destroy -> status 3");
}

}  // namespace
