// How the kernel starts its programs: every process is made and runs up to its first request side
// by side, the kernel serves their start-ups one after the other in boot order, and every program
// then runs where the boot description places the robot.
#include <gtest/gtest.h>
#include <sched.h>
#include <stdlib.h>

#include <algorithm>
#include <sstream>
#include <string>

#include "tests/support/system_boot.h"

namespace {

using Lines = std::vector<std::string>;

// The first program waits (at most 5 s) for a mark the second one makes as soon as it runs. Had
// the second program begun only after the first one's start-up, the first would not see it.
TEST(KernelStart, ProgramsRunSideBySideWhileStartUpsKeepBootOrder) {
  const std::string dir = qbxtest::ScratchDirectory();
  qbxtest::WriteFile(dir + "/first.sh", R"(i=0
while [ $i -lt 50 ]; do
  if [ -e "$1" ]; then echo 'first: second runs' >&2; exit 0; fi
  sleep 0.1; i=$((i + 1))
done
echo 'first: second does not run' >&2
)");
  qbxtest::WriteFile(dir + "/second.sh", ": > \"$1\"\n");
  const std::string mark = dir + "/second-ran";
  auto run = qbxtest::BootSystem("program A /bin/sh " + dir + "/first.sh " + mark + "\n" +
                                 "program B /bin/sh " + dir + "/second.sh " + mark + "\n");
  EXPECT_NE(run.errors.find("first: second runs\n"), std::string::npos) << run.errors;
  // Neither registers: each ends at its turn, A's start-up before B's.
  EXPECT_EQ(run.exitStatus, 1);
  Lines objectLines;
  for (const auto& line : run.kernelLog) {
    if (line.rfind("A: ", 0) == 0 || line.rfind("B: ", 0) == 0) objectLines.push_back(line);
  }
  EXPECT_EQ(objectLines, (Lines{"A: started as oid 1", "A: died (exit status 0)",
                                "B: started as oid 2", "B: died (exit status 0)"}));
  EXPECT_EQ(run.LogOf("summary: "), (Lines{"summary: A died, B died"}));
}

// The program's environment is the kernel's with its own QBX_ variables in it: one of each, even
// where the kernel's environment already held that name (a kernel started from inside another
// robot's object does), and the rest of the kernel's environment as it was. The program prints its
// environment as it got it on its standard output, which is the kernel's.
TEST(KernelStart, ProgramsFindTheirOwnVariablesInTheKernelsEnvironment) {
  const std::pair<const char*, const char*> stale[] = {
      {"QBX_OID", "9"}, {"QBX_NAME", "Stale"}, {"QBX_KERNEL_FD", "99"}, {"QBX_EXTRA", "kept"}};
  for (const auto& [name, value] : stale) setenv(name, value, 1);
  auto run = qbxtest::BootSystem("program A /usr/bin/env\n");
  for (const auto& [name, value] : stale) unsetenv(name);
  Lines seen;
  std::istringstream output(run.output);
  for (std::string line; std::getline(output, line);) {
    for (const char* name : {"QBX_OID=", "QBX_NAME=", "QBX_KERNEL_FD=", "QBX_EXTRA="}) {
      if (line.rfind(name, 0) == 0) seen.push_back(line);
    }
  }
  std::sort(seen.begin(), seen.end());
  ASSERT_EQ(seen.size(), 4u) << run.output;
  EXPECT_NE(seen[1], "QBX_KERNEL_FD=99");
  seen[1] = seen[1].substr(0, 14);  // its own channel's descriptor
  EXPECT_EQ(seen, (Lines{"QBX_EXTRA=kept", "QBX_KERNEL_FD=", "QBX_NAME=A", "QBX_OID=1"}));
  EXPECT_EQ(run.LogOf("A: "), (Lines{"A: started as oid 1", "A: died (exit status 0)"}));
}

std::string CpuList(const cpu_set_t& set) {
  std::string list;
  for (int cpu = 0; cpu < CPU_SETSIZE; ++cpu) {
    if (!CPU_ISSET(cpu, &set)) continue;
    if (!list.empty()) list += ',';
    list += std::to_string(cpu);
  }
  return list;
}

// Started before the robot's CPU was chosen, every program is put on it when its turn comes; the
// kernel runs on what this test may run on.
TEST(KernelStart, EveryProgramRunsWhereTheBootDescriptionPlacesTheRobot) {
  cpu_set_t allowed;
  ASSERT_EQ(sched_getaffinity(0, sizeof allowed, &allowed), 0);
  const std::string all = CpuList(allowed);
  const std::string last = all.substr(all.rfind(',') + 1);
  struct Case {
    std::string directive;
    std::string cpus;  // what each program prints; empty: one CPU, the same for all
  };
  const Case cases[] = {{"cpu all", all}, {"cpu " + last, last}, {"cpu one", ""}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.directive);
    auto run = qbxtest::BootSystem(c.directive +
                                   "\n"
                                   "program A hostile_object cpus\n"
                                   "program B hostile_object cpus\n");
    ASSERT_EQ(run.exitStatus, 0) << run.output;
    const Lines a = run.Console("A");
    ASSERT_EQ(a.size(), 2u);
    EXPECT_EQ(run.Console("B"), a);
    if (!c.cpus.empty()) {
      EXPECT_EQ(a[0], "cpus: " + c.cpus);
    } else {
      const std::string cpu = a[0].substr(6);
      EXPECT_EQ(cpu.find(','), std::string::npos) << a[0];
      EXPECT_NE(("," + all + ",").find("," + cpu + ","), std::string::npos) << a[0];
    }
  }
}

struct CannotStartCase {
  const char* name;
  const char* path;  // under a scratch folder
  const char* reason;
};
void PrintTo(const CannotStartCase& c, std::ostream* out) { *out << c.path; }

const CannotStartCase kCannotStartCases[] = {
    {"Missing", "missing", "No such file or directory"},
    {"NotExecutable", "plain.txt", "Permission denied"},
    {"Folder", "folder", "Permission denied"},
};

class KernelCannotStart : public ::testing::TestWithParam<CannotStartCase> {};

// A program line naming a file that cannot be executed: the log says why in the line of its
// start, the run goes on with the others and ends with status 1.
TEST_P(KernelCannotStart, TheLogSaysWhyAndTheRestRuns) {
  const std::string dir = qbxtest::ScratchDirectory();
  qbxtest::WriteFile(dir + "/plain.txt", "not a program\n");
  qbxtest::WriteFile(dir + "/folder/inside.txt", "");
  const std::string path = dir + "/" + GetParam().path;
  auto run = qbxtest::BootSystem("program X " + path + "\nprogram A zelko_testobject\n");
  EXPECT_EQ(run.exitStatus, 1);
  const std::string why = path + ": " + GetParam().reason;
  EXPECT_EQ(run.LogOf("X: "), (Lines{"X: cannot start " + why}));
  EXPECT_EQ(run.LogOf("summary: "), (Lines{"summary: X died"}));
  EXPECT_EQ(run.LogOf("A: Init"), (Lines{"A: Init -> status 0"}));
  EXPECT_EQ(run.errors, "zelko: cannot start " + why + "\n");
}

INSTANTIATE_TEST_SUITE_P(Files, KernelCannotStart, ::testing::ValuesIn(kCannotStartCases),
                         [](const auto& info) { return std::string(info.param.name); });

// Every process is made before any is known to have reached its program: each start that failed
// is still told apart from the others, with its own reason at its own turn, and the programs
// between them run as ever.
TEST(KernelCannotStart, EachFailedStartAmongOthersKeepsItsOwnReason) {
  const std::string dir = qbxtest::ScratchDirectory();
  qbxtest::WriteFile(dir + "/plain.txt", "not a program\n");
  auto run = qbxtest::BootSystem("program X " + dir + "/missing\n" +
                                 "program A zelko_testobject\n"
                                 "program Y " +
                                 dir + "/plain.txt\n" + "program B zelko_testobject\n");
  EXPECT_EQ(run.exitStatus, 1);
  const std::string x = dir + "/missing: No such file or directory";
  const std::string y = dir + "/plain.txt: Permission denied";
  Lines starts;
  for (const auto& line : run.kernelLog) {
    if (line.find(": cannot start") != std::string::npos ||
        line.find(": started as oid") != std::string::npos) {
      starts.push_back(line);
    }
  }
  EXPECT_EQ(starts, (Lines{"X: cannot start " + x, "A: started as oid 2", "Y: cannot start " + y,
                           "B: started as oid 4"}));
  EXPECT_EQ(run.LogOf("summary: "), (Lines{"summary: X died, Y died"}));
  EXPECT_EQ(run.LogOf("B: Init"), (Lines{"B: Init -> status 0"}));
  EXPECT_EQ(run.errors, "zelko: cannot start " + x + "\nzelko: cannot start " + y + "\n");
}

}  // namespace
