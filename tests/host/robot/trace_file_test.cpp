// The simulated robot's trace file: records reach the file only when the stream is flushed, whole,
// so a process that ends between flushes leaves whole records behind.
#include "host/robot/trace_file.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <cerrno>
#include <cstdint>
#include <cstdio>
#include <limits>
#include <ostream>
#include <sstream>
#include <string>

#include "host/robot/trace_writer.h"
#include "tests/support/system_boot.h"

namespace {

using qbxtest::ReadText;

TEST(TraceFile, RecordsReachTheFileOnlyWhenFlushed) {
  const std::string path = qbxtest::ScratchDirectory() + "/trace.csv";
  std::string expected;
  {
    host::robot::TraceFile file;
    ASSERT_TRUE(file.Open(path));
    std::ostream stream(&file);
    host::robot::TraceWriter trace(&stream);
    trace.WriteLine("tick,kind,subject,a,b,c,d,e,f");
    trace.Begin(0, "play").Add("PRM:/r1/c1-Joint2:j1").Add(-100000).Add(int16_t{-32768}).End();
    EXPECT_EQ(ReadText(path), "");
    stream.flush();
    expected = "tick,kind,subject,a,b,c,d,e,f\n0,play,PRM:/r1/c1-Joint2:j1,-100000,-32768\n";
    EXPECT_EQ(ReadText(path), expected);

    // More than the memory set aside at first: nothing reaches the file before the flush.
    const int64_t big = std::numeric_limits<int64_t>::max();
    const int64_t small = std::numeric_limits<int64_t>::min();
    for (int i = 0; i < 5000; ++i)
      trace.Begin(big, "event").Add("push").Add(small).Add(uint16_t{65535}).End();
    EXPECT_EQ(ReadText(path), expected);
    for (int i = 0; i < 5000; ++i)
      expected += "9223372036854775807,event,push,-9223372036854775808,65535\n";
    stream.flush();
    EXPECT_EQ(ReadText(path), expected);

    trace.Begin(5, "event").Add("paw").Add("paw leg=0 state=up").End();
    expected += "5,event,paw,paw leg=0 state=up\n";
  }
  // Closing writes out the rest.
  EXPECT_EQ(ReadText(path), expected);
}

// A text field that holds a comma, a quote or a line break is quoted, its quotes doubled; any
// other stays as it is.
TEST(TraceFile, TextFieldsAreQuotedAsCsvWhereTheyMustBe) {
  struct Case {
    const char* text;
    const char* field;
  };
  const Case cases[] = {
      {"ball x=1 y=2 colour=orange", "ball x=1 y=2 colour=orange"},
      {"ball x=1 y=2 colour=10,20,30", "\"ball x=1 y=2 colour=10,20,30\""},
      {"say \"hi\"", "\"say \"\"hi\"\"\""},
      {"two\nlines", "\"two\nlines\""},
      {"cr\r", "\"cr\r\""},
      {"\"", "\"\"\"\""},
      {"", ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    std::ostringstream out;
    host::robot::TraceWriter trace(&out);
    trace.Begin(3, "event").Add("ball").Add(c.text).Add(7).End();
    EXPECT_EQ(out.str(), std::string("3,event,ball,") + c.field + ",7\n");
  }
  // A long quoted field grows the record as a plain one does.
  std::ostringstream out;
  host::robot::TraceWriter trace(&out);
  const std::string quotes(1000, '"');
  trace.Begin(0, "event").Add(quotes).End();
  EXPECT_EQ(out.str(), "0,event,\"" + std::string(2000, '"') + "\"\n");
}

TEST(TraceFile, OpenEmptiesAnOldFileAndRefusesAMissingFolder) {
  const std::string path = qbxtest::ScratchDirectory() + "/old.csv";
  qbxtest::WriteFile(path, "an older run\n");
  host::robot::TraceFile file;
  ASSERT_TRUE(file.Open(path));
  EXPECT_EQ(ReadText(path), "");
  EXPECT_EQ(file.failure(), "");
  host::robot::TraceFile missing;
  const std::string nowhere = qbxtest::ScratchDirectory() + "/no/such/folder/trace.csv";
  EXPECT_FALSE(missing.Open(nowhere));
  EXPECT_FALSE(missing.IsOpen());
  EXPECT_EQ(missing.failure(), nowhere + ": No such file or directory");
  std::ostream stream(&missing);
  stream << "dropped\n";
  stream.flush();  // nothing to write to: the robot runs on
}

// A full disk: the records collected are lost, the file says why, and the robot runs on.
TEST(TraceFile, AFailedWriteIsKeptAsTheFailure) {
  if (!qbxtest::CanMountFullDisk()) GTEST_SKIP() << "this test may not mount a file system";
  const std::string dir = qbxtest::ScratchDirectory();
  EXPECT_EXIT(
      {
        if (!qbxtest::MountFullDisk(dir)) _exit(2);
        host::robot::TraceFile file;
        const bool opened = file.Open(dir + "/trace.csv");
        std::ostream stream(&file);
        host::robot::TraceWriter trace(&stream);
        trace.Begin(0, "play").Add("j1").Add(1).End();
        const bool failedEarly = !file.failure().empty();
        stream.flush();
        std::fprintf(stderr, "opened %d, failed before the flush %d, open after it %d: %s\n",
                     opened, failedEarly, file.IsOpen(), file.failure().c_str());
        _exit(0);
      },
      ::testing::ExitedWithCode(0),
      "opened 1, failed before the flush 0, open after it 0: .*/trace.csv: No space left on "
      "device\n");
}

// At its limit the file ends on the last whole record that fits, says why, and takes nothing
// more: not even a record that would fit in what is left ("d\n" after "c,3\n" crossed 13).
TEST(TraceFile, AtItsLimitTheFileEndsOnAWholeRecord) {
  struct Case {
    uint64_t limit;
    const char* kept;
  };
  const Case cases[] = {
      {100, "a,1\nbb,22\nc,3\nd\n"},
      {16, "a,1\nbb,22\nc,3\nd\n"},
      {15, "a,1\nbb,22\nc,3\n"},
      {14, "a,1\nbb,22\nc,3\n"},
      {13, "a,1\nbb,22\n"},
      {10, "a,1\nbb,22\n"},
      {9, "a,1\n"},
      {4, "a,1\n"},
      {3, ""},
      {0, ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.limit);
    const std::string path = qbxtest::ScratchDirectory() + "/trace.csv";
    host::robot::TraceFile file;
    ASSERT_TRUE(file.Open(path, c.limit));
    std::ostream stream(&file);
    for (const char* flushed : {"a,1\nbb,22\n", "c,3\n", "d\n"}) stream << flushed << std::flush;
    EXPECT_EQ(ReadText(path), c.kept);
    EXPECT_EQ(file.failure(), c.limit >= 16
                                  ? ""
                                  : path + ": stopped at its limit of " + std::to_string(c.limit) +
                                        " bytes (limit trace-bytes)");
  }
}

}  // namespace
