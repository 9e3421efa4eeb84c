// Isolation of the object processes beyond running as the same user: a system-call filter, and
// neither an object nor the kernel open to another process of the user through /proc.
#include <gtest/gtest.h>
#include <unistd.h>

#include <string>

#include "tests/support/system_boot.h"

namespace {

using Lines = std::vector<std::string>;

bool FilterMissing(const qbxtest::BootRun& run) {
  return !run.LogOf("objects run without a system-call filter").empty();
}

TEST(FaultIsolation, WhatReachesBeyondTheObjectIsRefused) {
  auto run = qbxtest::BootSystem(
      "runlength 50\n"
      "program H hostile_object isolation\n"
      "program A zelko_testobject\n"
      "program B zelko_testobject call:A:4:7\n");
  if (FilterMissing(run)) GTEST_SKIP() << "this Linux kernel takes no system-call filter";
  EXPECT_EQ(run.exitStatus, 0) << run.output;
  EXPECT_EQ(
      run.Console("H"),
      (Lines{"dumpable 0", "ptrace kernel: Operation not permitted",
             "process_vm_readv kernel: Operation not permitted", "socket: Operation not permitted",
             "ioctl TIOCSTI: Operation not permitted", "unshare: Operation not permitted",
             "raise memory limit: Operation not permitted",
             "memfd_create: Function not implemented", "read memory limit: ok",
             "tallied 0 messages"}));
  EXPECT_EQ(run.Console("B")[4],
            "call:A:4:7 -> status 0 reply 00000007 eeeeeeee eeeeeeee eeeeeeee");
}

// Signals reach only the object's own process: the kernel, a sibling, the kernel's process group,
// every process (kill(-1)) and a descriptor's SIGIO aimed at the kernel are refused; its own pid
// and its own group are not. Each signal that got through would end the run or the sibling.
TEST(FaultIsolation, AnObjectSignalsOnlyItself) {
  auto run = qbxtest::BootSystem(
      "runlength 50\n"
      "program A zelko_testobject\n"
      "program H hostile_object signals:zelko_testobject\n"
      "program B zelko_testobject call:A:4:7\n");
  if (FilterMissing(run)) GTEST_SKIP() << "this Linux kernel takes no system-call filter";
  EXPECT_EQ(run.exitStatus, 0) << run.output;
  EXPECT_EQ(
      run.Console("H"),
      (Lines{
          "kill kernel: Operation not permitted", "kill zelko_testobject: Operation not permitted",
          "kill the kernel's group: Operation not permitted",
          "kill every process: Operation not permitted", "tgkill kernel: Operation not permitted",
          "tkill kernel: Operation not permitted", "SIGIO to kernel: Operation not permitted",
          "SIGIO to itself: ok", "kill itself: ok", "kill its group: ok", "tallied 0 messages"}));
  EXPECT_EQ(run.Console("B")[4],
            "call:A:4:7 -> status 0 reply 00000007 eeeeeeee eeeeeeee eeeeeeee");
  EXPECT_EQ(run.LogOf("summary: "), Lines{});
  EXPECT_EQ(run.LogOf("run: "), (Lines{"run: ended at virtual time 0 ms"}));
}

// A process of the same user that is not root reads neither the memory nor the descriptors of a
// sibling object or of the kernel. Run as "nobody" when the suite runs as root.
TEST(FaultIsolation, NeitherASiblingNorTheKernelCanBeReadThroughProc) {
  qbxtest::BootOptions options;
  if (geteuid() == 0) options.user = 65534;
  auto run = qbxtest::BootSystem(
      "runlength 50\n"
      "program T zelko_testobject\n"
      "program H hostile_object peek:zelko_testobject\n",
      options);
  if (run.exitStatus == 126 || run.exitStatus == 127) {
    GTEST_SKIP() << "cannot run the kernel as an unprivileged user here: " << run.errors;
  }
  EXPECT_EQ(run.exitStatus, 0) << run.output;
  EXPECT_EQ(
      run.Console("H"),
      (Lines{"peek zelko_testobject: mem Permission denied, fd Permission denied",
             "peek kernel: mem Permission denied, fd Permission denied", "tallied 0 messages"}));
}

}  // namespace
