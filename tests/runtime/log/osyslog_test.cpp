/*
 * Sends log lines through osyslog and osysprint and checks where each one ends up. With no
 * OSystemLogger name, or when the caller is the logger itself, the text goes to the console.
 * Otherwise it travels as one fixed-size record in a kernel call, and a failed call has no console
 * fallback.
 */
#include "runtime/log/osyslog.h"

#include <gtest/gtest.h>

#include <cstring>

#include "tests/support/fake_kernel.h"

namespace {

TEST(Osyslog, WithoutLoggerPrintsLocallyByPriority) {
  qbxtest::FakeKernel kernel;
  kernel.self = 0x2a;
  EXPECT_EQ(osyslog(1, "x=%d", 5), 2);
  EXPECT_EQ(osysprint("bare %s", "text"), 2);
  EXPECT_EQ(osyslog(-1, "line"), 2);
  EXPECT_EQ(osyslog(-7, "neg"), 2);
  // osysprint adds neither prefix nor line feed, so "line" follows "bare text" directly. Priority
  // -1 drops just the prefix, while -7 keeps it.
  EXPECT_EQ(kernel.console,
            "[oid:0000002a,prio:1] x=5\nbare textline\n[oid:0000002a,prio:-7] neg\n");
  EXPECT_TRUE(kernel.calls.empty());
}

TEST(Osyslog, SendsOne256ByteRecordAndCutsLongLines) {
  qbxtest::FakeKernel kernel;
  kernel.self = 0x2a;
  kernel.names["OSystemLogger"] = {9, -1};
  std::string longText(300, 'L');
  EXPECT_EQ(osyslog(1, "%s", longText.c_str()), 0);
  ASSERT_EQ(kernel.calls.size(), 1u);
  EXPECT_EQ(kernel.calls[0].target, (OServiceEntry{9, 4}));
  const auto& record = kernel.calls[0].bytes;
  ASSERT_EQ(record.size(), 256u);
  OSyslogMessage m;
  std::memcpy(&m, record.data(), sizeof m);
  EXPECT_EQ(m.type, 12);
  EXPECT_EQ(m.sender, 0x2a);
  EXPECT_EQ(m.priority, 1);
  // The fields before the text take 12 bytes, so 243 characters fill the record up to its closing
  // zero at byte 255.
  EXPECT_EQ(std::string(m.text), std::string(243, 'L'));
  EXPECT_EQ(record[255], 0);
  EXPECT_EQ(kernel.console, "");
}

TEST(Osyslog, FailedCallLosesTheLineAndGivesTwo) {
  qbxtest::FakeKernel kernel;
  kernel.names["OSystemLogger"] = {9, -1};
  kernel.callStatus = 7;
  EXPECT_EQ(osyslog(1, "lost"), 2);
  EXPECT_EQ(kernel.console, "");
}

TEST(Osyslog, TheLoggersOwnLinesArePrintedLocally) {
  qbxtest::FakeKernel kernel;
  kernel.self = 9;
  kernel.names["OSystemLogger"] = {9, -1};
  EXPECT_EQ(osyslog(3, "mine"), 0);
  EXPECT_EQ(kernel.console, "[oid:00000009,prio:3] mine\n");
  EXPECT_TRUE(kernel.calls.empty());
}

}  // namespace
