// A program inside the kernel's process (where the simulated robot runs by default) that breaks the
// rules of its stack is ended as a crashed process is, and the kernel goes on: the same program as
// a process of its own shows what a crash looks like. zelko_fault_kernel runs in_kernel_faults
// inside it as zelko runs the robot.
#include <gtest/gtest.h>

#include <ostream>
#include <string>
#include <vector>

#include "tests/support/system_boot.h"

namespace {

using Lines = std::vector<std::string>;

struct CrashCase {
  const char* name;
  const char* form;    // --robot
  const char* action;  // in_kernel_faults's
  const char* errors;  // standard error of the run, whole
};
void PrintTo(const CrashCase& c, std::ostream* out) { *out << c.form << " " << c.action; }

const CrashCase kCrashCases[] = {
    {"ThrowInsideTheKernel", "in-kernel", "throw",
     "zelko: V crashed: an exception left the body: thrown in Start\n"},
    {"ThrowAsAProcess", "process", "throw",
     "terminate called after throwing an instance of 'std::runtime_error'\n"
     "  what():  thrown in Start\n"},
    {"ResumeItselfInsideTheKernel", "in-kernel", "resume-itself",
     "zelko: V crashed: the body resumed itself\n"},
};

class FaultInKernelCrash : public ::testing::TestWithParam<CrashCase> {};

// V dies in its Start as a process that aborts: SIGABRT. The others run to their end, and the run
// ends with its summary and status 1.
TEST_P(FaultInKernelCrash, EndsTheProgramAsACrashedProcessAndTheRunGoesOn) {
  qbxtest::BootOptions options;
  options.kernel = "zelko_fault_kernel";
  options.kernelArguments = std::string(" --robot ") + GetParam().form;
  auto run = qbxtest::BootSystem(std::string("program A zelko_testobject\n") +
                                     "program V in_kernel_faults " + GetParam().action + "\n" +
                                     "program B zelko_testobject call:A:4:7\n",
                                 options);
  EXPECT_EQ(run.exitStatus, 1) << run.output;
  // clang-format off
  EXPECT_EQ(run.LogOf("V: "),
            (Lines{"V: started as oid 2", "V: entry table registered (4 entries)",
                   "V: start-up follow-up {13, 4}", "V: end of start-up", "V: Init -> status 0",
                   "V: died (signal 6)", "V: Start -> died"}));
  // clang-format on
  EXPECT_EQ(run.Console("V"), (Lines{std::string("start ") + GetParam().action}));
  EXPECT_EQ(run.Console("B")[4],
            "call:A:4:7 -> status 0 reply 00000007 eeeeeeee eeeeeeee eeeeeeee");
  EXPECT_EQ(run.LogOf("B: Destroy"), (Lines{"B: Destroy -> status 3"}));
  EXPECT_EQ(run.LogOf("A: Destroy"), (Lines{"A: Destroy -> status 3"}));
  EXPECT_EQ(run.LogOf("summary: "), (Lines{"summary: V died"}));
  EXPECT_EQ(run.errors, GetParam().errors);
}

INSTANTIATE_TEST_SUITE_P(Programs, FaultInKernelCrash, ::testing::ValuesIn(kCrashCases),
                         [](const auto& info) { return std::string(info.param.name); });

}  // namespace
