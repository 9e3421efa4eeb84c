// What the communication handlers refuse when an object sends what no well-behaved OObserver or
// service manager sends, through the real kernel: each refusal has its status and its lines, and
// the flow of the rightful pair goes on.
#include <gtest/gtest.h>

#include "tests/system/comm/comm_boot.h"

namespace {

using commtest::Boot;
using commtest::Lines;
using commtest::Starting;

// Src OID 3, Dst OID 4, Raw OID 5.
TEST(CommRefusals, ControlAndReadyMessagesNoObserverSends) {
  auto run = Boot(
      "program Src comm_source cycles:2\nprogram Dst comm_sink\n"
      "program Raw comm_raw add:3:1:1 type:256 type:99 forge add:7:0:0 ready:258:0 ready:77:0 "
      "ready:261:14\n");
  // clang-format off
  // Replies {13, status, ready entry (3, 5), 4}; old and unknown types get no reply, so the
  // kernel fails the wait with 7.
  EXPECT_EQ(run.Console("Raw"), (Lines{"add:3:1:1 -> 0 reply 13 23 3 5 4",
                                       "type:256 -> 7 reply 119 119 119 119 119",
                                       "type:99 -> 7 reply 119 119 119 119 119",
                                       "forge -> 0 reply 13 4 3 5 4",
                                       "add:7:0:0 -> 0 reply 13 4 3 5 4", "ready:258:0 -> 0",
                                       "ready:77:0 -> 0", "ready:261:14 -> 0"}));
  // clang-format on
  Lines src;
  for (const std::string& line : run.Console("Src")) {
    if (line.rfind("after ready", 0) != 0 && line.rfind("control", 0) != 0) src.push_back(line);
  }
  EXPECT_EQ(src, (Lines{
                     "register Src.Data.Blob.S: 0",
                     "OSubject(OID:0x3 ,Sel:5)::ControlHandler()",
                     "\tVersion mismatch : libObjectComm 2.1 is obsolete.",
                     "\tPlease use version 2.2 or lator.",
                     "Fatal Error ! OSubject(OID:0x3 ,Sel:5)::ControlHandler()",
                     "\tWrong Message Type [99]",
                     "Error ! OSubject(OID:0x3 ,Sel:5)::ControlHandler()",
                     "\tSender (OID:0x5 ,Sel:4294967295) is not the observer (OID:0x63 ,Sel:5)",
                     "Error ! OSubject(OID:0x3 ,Sel:5)::ControlHandler()",
                     "\tUnusable notify units: min 0, max 0, buffer 14",
                     "OSubject(OID:0x3 ,Sel:5)::ReadyHandler()",
                     // NOLINTNEXTLINE(bugprone-suspicious-missing-comma): one line in two.
                     "\tObjectComm version mismatch ! OObserver(OID:0x5 ,Sel:5) version 2.1 is "
                     "connected to OSubject version 2.2.",
                     "Error ! OSubject(OID:0x3 ,Sel:5)::ReadyHandler()",
                     "\tWrong Message Type [77]",
                     "Error ! OSubject(OID:0x3 ,Sel:5)::ReadyHandler()",
                     "\tToo many returned handles [14]",
                 }));
  // The rightful pair is untouched.
  EXPECT_EQ(Starting(run, "Dst", "notify"),
            (Lines{"notify 1: 1 items 1 units: c1i0", "notify 2: 1 items 1 units: c2i0"}));
}

TEST(CommRefusals, ConnectOnlyFromTheServiceManagerAndNotifyOnlyFromTheConnectedSubject) {
  // Raw offers a subject that raw_dst.cfg connects to Dst, so Dst takes its notify messages.
  auto run = Boot(
      "program Src comm_source cycles:1\nprogram Dst comm_sink\n"
      "program Raw comm_raw subject connect notify:4000:200:1 notify:16:8:14 "
      "forge-notify:16:8:1\n",
      "raw_dst.cfg");
  Lines dst;
  for (const std::string& line : run.Console("Dst")) {
    if (line.rfind("register", 0) != 0) dst.push_back(line);
  }
  // The forged connect is refused before any control message; the item running past its
  // 4096-byte region gets no data; 14 items are refused whole; a notify naming Src's subject,
  // sent by Raw, is refused and nothing of it is mapped. Raw's own region is id 1.
  EXPECT_EQ(dst, (Lines{
                     "connect 00000006 00000000 00000003 00000004 61746144 00000000",
                     "subject ready entry 3,5 version 4",
                     "connect 00000006 00000000 00000005 00000006 61746144 00000000",
                     "subject ready entry 5,7 version 4",
                     "subject ready entry 3,5 version 4",
                     "connect 00000006 00000000 00000003 00000004 61746144 00000000",
                     "Error ! OObserver(OID:0x4 ,Sel:5)::ConnectHandler()",
                     "\tConnect message not sent by the service manager: (OID:0x5 ,Sel:4294967295)",
                     "subject ready entry 5,7 version 4",
                     "subject ready entry 3,5 version 4",
                     "Error ! OObserver(OID:0x4 ,Sel:5)::NotifyHandler()",
                     "\tData outside region(1, 4000, 200)",
                     "notify 1: 1 items 1 units: - status 12",
                     "Error ! OObserver(OID:0x4 ,Sel:5)::NotifyHandler()",
                     "\tToo many items [14]",
                     "notify 2: 0 items 0 units: status 12",
                     "Error ! OObserver(OID:0x4 ,Sel:5)::NotifyHandler()",
                     "\tSender (OID:0x5 ,Sel:4294967295) is not the subject (OID:0x3 ,Sel:5)",
                     "notify 3: 0 items 0 units: status 4",
                     "notify 4: 1 items 1 units: c1i0",
                 }));
  EXPECT_EQ(Starting(run, "Src", "control"),
            (Lines{"control 0000000c 00000007 00000004 00000005 00000000 00000001 00000001"}));
}

TEST(CommRefusals, ServiceManagerTakesRegistrationsOnlyForTheSendersOwnEntries) {
  // Two programs of the same object register the same names: the first keeps them.
  auto run = Boot("program K comm_self kinex\nprogram L comm_self kinex\n", "self.cfg");
  // clang-format off
  EXPECT_EQ(run.Console("OServiceManager"),
            (Lines{"OServiceManager: refused: object 4 registers Self.Loop.Blob.S, which object 3 holds",
                   "OServiceManager: refused: object 4 registers Self.Loop.Blob.O, which object 3 holds",
                   "OServiceManager: connect Self.Loop.Blob.S -> Self.Loop.Blob.O: 0"}));
  // clang-format on
  EXPECT_EQ(run.Console("L"), (Lines{"observers 0 subjects 0", "NotifyObservers 0"}));
}

TEST(CommRefusals, SystemLoggerKeepsRecordsWithTheTrueSender) {
  auto run =
      Boot("program Src comm_source cycles:0\nprogram Raw comm_raw log:hello fatal:5 medium\n");
  EXPECT_EQ(run.Console("Raw"),
            (Lines{"log:hello -> 0", "fatal:5 -> 0 reply 2 0", "medium -> 0 reply 17 0"}));
  EXPECT_EQ(run.Console("OSystemLogger"),
            (Lines{"[oid:00000004,prio:1] hello", "[oid:00000004] fatal error 5"}));
}

}  // namespace
