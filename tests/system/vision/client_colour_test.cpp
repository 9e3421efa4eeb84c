// The scripted client's colour commands on the real kernel, wired to Chromix by the whole robot's
// connection configuration: each command reaches Chromix and its reply comes back to the client's
// own observer with the next picture Chromix takes (frames 7, 15, 23, ...: 56 ms, 120 ms, 184 ms),
// printed on the client's console as it arrives.
#include <gtest/gtest.h>

#include <sstream>
#include <string>
#include <vector>

#include "tests/support/robot_boot.h"

namespace {

using Lines = std::vector<std::string>;

// The client's lines in the kernel's output, each with its virtual time.
Lines ClientLines(const qbxtest::BootRun& run) {
  Lines out;
  std::istringstream in(run.output);
  for (std::string line; std::getline(in, line);)
    if (line.find(" [Client] ") != std::string::npos) out.push_back(line);
  return out;
}

// The client and Chromix on the simulated robot (and Kinex, which every robot boot has).
qbxtest::BootRun BootWithChromix(int runlengthMs, const std::string& scenario) {
  qbxtest::RobotSetup setup;
  setup.objects = {"Chromix"};
  setup.runlengthMs = runlengthMs;
  return qbxtest::BootRobot(setup, scenario);
}

// Every command and reply status, one command every 100 ms so that each reply has left before the
// next command: a table, the same table again while the channel is busy, a reset, learning, a
// channel out of range, an unknown command, a channel that is -1 taken as unsigned.
TEST(ClientColour, EveryCommandGetsItsReply) {
  const auto run = BootWithChromix(800,
                                   "at 0ms colour command=set channel=0 row=0xC8B45A46\n"
                                   "at 100ms colour command=set channel=0 row=0xC8B45A46\n"
                                   "at 200ms colour command=reset channel=0\n"
                                   "at 300ms colour command=learn channel=0 row=0xF0C86E5A\n"
                                   "at 400ms colour command=count channel=8\n"
                                   "at 500ms colour command=9 channel=1\n"
                                   "at 600ms colour command=measure channel=0xffffffff\n");
  EXPECT_EQ(run.exitStatus, 0) << run.output;
  EXPECT_EQ(ClientLines(run), (Lines{
                                  "t=56ms [Client] CdtReply command=0 status=0",
                                  "t=120ms [Client] CdtReply command=0 status=1",
                                  "t=248ms [Client] CdtReply command=1 status=0",
                                  "t=312ms [Client] CdtReply command=2 status=0",
                                  "t=440ms [Client] CdtReply command=3 status=3",
                                  "t=504ms [Client] CdtReply command=9 status=2",
                                  "t=632ms [Client] CdtReply command=4 status=3",
                              }));
  EXPECT_EQ(run.Console("Chromix"), Lines{});
  EXPECT_EQ(run.LogOf("summary: "), Lines{});
}

// Commands of one moment go out one to a notification, since Chromix carries out only the first
// command of a notification: both are carried out, and Chromix, which sends one reply per picture
// and the newest first, answers the second before the first.
TEST(ClientColour, CommandsOfOneMomentGoOneToANotification) {
  const auto run = BootWithChromix(300,
                                   "at 0ms colour command=set channel=0 row=0xC8B45A46\n"
                                   "at 0ms colour command=count channel=9\n");
  EXPECT_EQ(run.exitStatus, 0) << run.output;
  EXPECT_EQ(ClientLines(run), (Lines{"t=56ms [Client] CdtReply command=3 status=3",
                                     "t=120ms [Client] CdtReply command=0 status=0"}));
}

}  // namespace
