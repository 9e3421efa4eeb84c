// The robot's trace is CSV that a standard reader takes: a scenario event whose text holds commas
// (a colour written L,B1,B2) comes back as one field, and every record has the header's fields.
#include <gtest/gtest.h>
#include <sys/wait.h>

#include <cstdlib>
#include <string>

#include "tests/support/system_boot.h"

namespace {

using qbxtest::ReadText;

// Python's csv module reads the trace: the number of records, the most fields in one, and each
// event record's fields joined by '|'.
constexpr const char* kReader = R"(
import csv, sys
rows = list(csv.reader(open(sys.argv[1], newline='')))
print('records', len(rows), 'most fields', max(len(r) for r in rows))
for r in rows:
    if r[1] == 'event':
        print('|'.join(r))
)";

TEST(RobotTraceCsv, AStandardReaderTakesEventsWithCommas) {
  const std::string dir = qbxtest::ScratchDirectory();
  qbxtest::WriteFile(dir + "/commas.scn",
                     "at 0ms ball x=40 y=30 colour=10,20,30\n"
                     "at 8ms scene background=1,2,3\n"
                     "at 16ms ball x=1 y=2 colour=orange id=1\n");
  qbxtest::WriteFile(dir + "/reader.py", kReader);
  auto run = qbxtest::BootSystem("runlength 40\nscenario " + dir +
                                 "/commas.scn\nprogram OVirtualRobot OVirtualRobot\n");
  ASSERT_EQ(run.exitStatus, 0) << run.output;
  const std::string trace = run.directory + "/out/robot-trace.csv";
  EXPECT_EQ(ReadText(trace),
            "tick,kind,subject,a,b,c,d,e,f\n"
            "0,event,ball,\"ball x=40 y=30 colour=10,20,30\"\n"
            "1,event,scene,\"scene background=1,2,3\"\n"
            "2,event,ball,ball x=1 y=2 colour=orange id=1\n");
  const std::string command =
      "python3 " + dir + "/reader.py " + trace + " > " + dir + "/read.txt 2>&1";
  const int status = std::system(command.c_str());
  ASSERT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << ReadText(dir + "/read.txt");
  EXPECT_EQ(ReadText(dir + "/read.txt"),
            "records 4 most fields 9\n"
            "0|event|ball|ball x=40 y=30 colour=10,20,30\n"
            "1|event|scene|scene background=1,2,3\n"
            "2|event|ball|ball x=1 y=2 colour=orange id=1\n");
}

}  // namespace
