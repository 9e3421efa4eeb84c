// Data flow between two object processes through the real kernel: the service manager's connect
// choreography, the add handshake, and the subject's queueing, skip and hand-back rules.
#include <gtest/gtest.h>

#include "tests/system/comm/comm_boot.h"

namespace {

using commtest::Boot;
using commtest::Lines;
using commtest::Starting;

// Src is OID 3 (ready entry 5, control entry 4), Dst OID 4 (connect entry 4, notify entry 5).
TEST(CommFlow, ConnectAndAddHandshakeByteForByte) {
  auto run = Boot("program Src comm_source cycles:2\nprogram Dst comm_sink\n");
  EXPECT_EQ(run.Console("OServiceManager"),
            (Lines{"OServiceManager: no object registered Nobody.Data.Blob.O",
                   "OServiceManager: connect Src.Data.Blob.S -> Dst.Data.Blob.O: 0"}));
  // {6, connect, subject control entry (3, 4), "Data"}.
  EXPECT_EQ(Starting(run, "Dst", "connect"),
            (Lines{"connect 00000006 00000000 00000003 00000004 61746144 00000000"}));
  // {12, add 7, observer notify entry (4, 5), skip 0, min 1, max 1}.
  EXPECT_EQ(Starting(run, "Src", "control"),
            (Lines{"control 0000000c 00000007 00000004 00000005 00000000 00000001 00000001"}));
  // The control reply named the subject's ready entry and version 4.
  EXPECT_EQ(Starting(run, "Dst", "subject"), (Lines{"subject ready entry 3,5 version 4"}));
  EXPECT_EQ(Starting(run, "Dst", "notify"),
            (Lines{"notify 1: 1 items 1 units: c1i0", "notify 2: 1 items 1 units: c2i0"}));
  // Every region came back: the first ready (at Start) found nothing to return.
  EXPECT_EQ(
      Starting(run, "Src", "after ready"),
      (Lines{"after ready: observer 4 ready 1 holds 0", "after ready: observer 4 ready 1 holds 0",
             "after ready: observer 4 ready 1 holds 0"}));
}

struct FlowCase {
  const char* name;
  const char* source;
  const char* sink;
  Lines notifies;
  Lines readies;
};

TEST(CommFlow, QueueingSkipAndHandBack) {
  // clang-format off
  const FlowCase cases[] = {
      // The sink re-asserts two ticks after each notify: a unit set meanwhile replaces the one
      // waiting (maxUnits 1), so cycles 2 and 4 never leave; each assert sends at once.
      {"one unit per assert", "cycles:6", "delay:2",
       {"notify 1: 1 items 1 units: c1i0", "notify 2: 1 items 1 units: c3i0",
        "notify 3: 1 items 1 units: c5i0", "notify 4: 1 items 1 units: c6i0"},
       {"after ready: observer 4 ready 1 holds 0", "after ready: observer 4 ready 0 holds 1",
        "after ready: observer 4 ready 0 holds 1", "after ready: observer 4 ready 0 holds 1",
        "after ready: observer 4 ready 1 holds 0"}},
      // Skip 1: only every other cycle carries data, beginning with the second.
      {"skip 1", "cycles:6", "skip:1",
       {"notify 1: 1 items 1 units: c2i0", "notify 2: 1 items 1 units: c4i0",
        "notify 3: 1 items 1 units: c6i0"},
       {"after ready: observer 4 ready 1 holds 0", "after ready: observer 4 ready 1 holds 0",
        "after ready: observer 4 ready 1 holds 0", "after ready: observer 4 ready 1 holds 0"}},
      // A deassert after the first notify clears the buffer and stops queueing: cycles 2 and 3
      // (set before the assert two ticks later) are lost.
      {"deassert", "cycles:6", "deassert:1",
       {"notify 1: 1 items 1 units: c1i0", "notify 2: 1 items 1 units: c4i0",
        "notify 3: 1 items 1 units: c5i0", "notify 4: 1 items 1 units: c6i0"},
       {"after ready: observer 4 ready 1 holds 0", "after ready: observer 4 ready -1 holds 0",
        "after ready: observer 4 ready 1 holds 0", "after ready: observer 4 ready 1 holds 0",
        "after ready: observer 4 ready 1 holds 0", "after ready: observer 4 ready 1 holds 0"}},
      // The sink keeps the second region of the first notify: it comes back only after the sink
      // has let go of it.
      {"partial hand-back", "items:3 cycles:3", "keep:1",
       {"notify 1: 3 items 1 units: c1i0 c1i1 c1i2", "notify 2: 3 items 1 units: c2i0 c2i1 c2i2",
        "notify 3: 3 items 1 units: c3i0 c3i1 c3i2"},
       {"after ready: observer 4 ready 1 holds 0", "after ready: observer 4 ready 1 holds 1",
        "after ready: observer 4 ready 1 holds 0", "after ready: observer 4 ready 1 holds 0"}},
      // Fifteen regions become releasable at once: one ready returns 13, the next the rest.
      {"more than 13 releasable", "items:5 cycles:5 unitsize:5", "hold:3",
       {"notify 1: 5 items 1 units: c1i0 c1i1 c1i2 c1i3 c1i4",
        "notify 2: 5 items 1 units: c2i0 c2i1 c2i2 c2i3 c2i4",
        "notify 3: 5 items 1 units: c3i0 c3i1 c3i2 c3i3 c3i4",
        "notify 4: 5 items 1 units: c4i0 c4i1 c4i2 c4i3 c4i4",
        "notify 5: 5 items 1 units: c5i0 c5i1 c5i2 c5i3 c5i4"},
       {"after ready: observer 4 ready 1 holds 0", "after ready: observer 4 ready 1 holds 5",
        "after ready: observer 4 ready 1 holds 10", "after ready: observer 4 ready 1 holds 2",
        "after ready: observer 4 ready 1 holds 0", "after ready: observer 4 ready 1 holds 0"}},
  };
  // clang-format on
  for (const FlowCase& c : cases) {
    SCOPED_TRACE(c.name);
    auto run = Boot(std::string("program Src comm_source ") + c.source +
                    "\nprogram Dst comm_sink " + c.sink + "\n");
    EXPECT_EQ(Starting(run, "Dst", "notify"), c.notifies);
    EXPECT_EQ(Starting(run, "Src", "after ready"), c.readies);
    EXPECT_EQ(Starting(run, "Src", "cycle"), Lines{});  // no data status but 0
  }
}

TEST(CommFlow, DropStatusesAndTheirLines) {
  // RawA asks for 2 to 3 units and asserts; RawB for 1 to 3 and never asserts. A buffer of 3
  // entries holds one unit: the second cycle finds it full for both.
  auto run = Boot(
      "program Src comm_source buffer:3 cycles:2\n"
      "program RawA comm_raw add:7:2:3 assert\n"
      "program RawB comm_raw add:7:1:3\n");
  Lines src = run.Console("Src");
  Lines tail(src.end() - 5, src.end());
  EXPECT_EQ(tail, (Lines{"Error: Data is thrown away before reaching maximum size.",
                         "\tSetData((OID:0x5 ,Sel:5))",
                         "Fatal Error: Data thrown away before reaching minimum size.",
                         "\tSetData((OID:0x4 ,Sel:5))", "cycle 2 item 0: SetData 28"}));
  EXPECT_EQ(Starting(run, "RawA", "notify"), Lines{});
}

TEST(CommFlow, SelfConnectionInBothFormsOfTheGlue) {
  // The Kinex form finds its own control entry through the mailbox; data flows to itself.
  auto kinex = Boot("program K comm_self kinex\n", "self.cfg");
  EXPECT_EQ(kinex.Console("K"),
            (Lines{"observers 1 subjects 1", "NotifyObservers 0", "notify: to myself"}));
  EXPECT_EQ(kinex.Console("OServiceManager"),
            (Lines{"OServiceManager: connect Self.Loop.Blob.S -> Self.Loop.Blob.O: 0"}));
  // The other form's lookup finds nothing: the self-call fails with 16 and nothing connects.
  auto plain = Boot("program P comm_self\n", "self.cfg");
  // clang-format off
  EXPECT_EQ(plain.Console("P"),
            (Lines{"Error ! OObsever(OID:0x3 ,Sel:7)::ConnectHandler()",
                   "\tSending ControlMessage myself failed. sError = 16", "observers 0 subjects 0",
                   "NotifyObservers 0"}));
  // clang-format on
}

TEST(CommFlow, RegistrationWithoutServiceManagerIsRetried) {
  auto run = qbxtest::BootSystem("program Dst comm_sink twice\n");
  EXPECT_EQ(Starting(run, "Dst", "register"),
            (Lines{"register Dst.Data.Blob.O: 29", "register Dst.Data.Blob.O: 29"}));
}

}  // namespace
