// A user's mistakes on the real kernel: each ends with a message that names the file, the line or
// the option and what was wrong, and with the documented status (2: refused before anything ran;
// 1: an object could not do its job, named in the summary with its reason). docs/faults.md, User
// mistakes, lists the same rows.
#include <gtest/gtest.h>
#include <signal.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <string>
#include <vector>

#include "tests/support/robot_boot.h"
#include "tests/support/system_boot.h"
#include "tests/system/faults/background_run.h"

namespace {

using Lines = std::vector<std::string>;

using qbxtest::ReadText;

// The CPUs this process may run on, as the kernel lists them ("0-7").
std::string AllowedCpus() {
  std::ifstream status("/proc/self/status");
  for (std::string line; std::getline(status, line);) {
    if (line.rfind("Cpus_allowed_list:", 0) == 0) return line.substr(line.find_last_of(" \t") + 1);
  }
  return "?";
}

// The command line and the boot file's values: refused with status 2 and one line on the standard
// error before anything starts; options may stand before or after the boot file.
TEST(UserMistakes, TheCommandLineIsRefusedBeforeAnythingRuns) {
  const std::string dir = qbxtest::ScratchDirectory();
  const std::string boot = dir + "/a.boot";
  qbxtest::WriteFile(boot, "output " + dir + "/out\nprogram A zelko_testobject\n");
  qbxtest::WriteFile(dir + "/cpu.boot", "cpu 9999\nprogram A zelko_testobject\n");
  qbxtest::WriteFile(dir + "/mine.scn", "");
  qbxtest::WriteFile(dir + "/long.boot", "runlength 99999999999\nprogram A zelko_testobject\n");
  const std::string usage = "usage: zelko [OPTION]... BOOTFILE (zelko --help lists the options)\n";
  struct Case {
    std::string words;
    std::string err;
  };
  const Case cases[] = {
      {"--runlenght 5 " + boot, "zelko: --runlenght: unknown option\n" + usage},
      {boot + " --runlength 1s",
       "zelko: --runlength 1s: not a whole number of milliseconds\n" + usage},
      {boot + " --runlength 0", "zelko: --runlength 0: a run is at least 1 ms long\n" + usage},
      {boot + " --runlength 86400001",
       "zelko: --runlength 86400001: more than the longest run, 86400000 ms (24 h of virtual "
       "time)\n" +
           usage},
      {boot + " --runlength 99999999999999999999",
       "zelko: --runlength 99999999999999999999: more than the longest run, 86400000 ms (24 h of "
       "virtual time)\n" +
           usage},
      {dir + "/long.boot", "zelko: " + dir +
                               "/long.boot: line 1: runlength 99999999999 is more "
                               "than the longest run, 86400000 ms (24 h of virtual time)\n"},
      {boot + " --cpu 9999",
       "zelko: --cpu 9999: not one, all or an allowed CPU (" + AllowedCpus() + ")\n" + usage},
      {boot + " --model QBX-130",
       "zelko: --model QBX-130: not a robot model (QBX-110 or QBX-120)\n" + usage},
      {boot + " --scenario " + dir + "/none.scn",
       "zelko: --scenario " + dir + "/none.scn: not a readable file\n" + usage},
      {boot + " --scenario " + dir + "/mine.scn",
       "zelko: " + boot + ": --scenario " + dir +
           "/mine.scn: the boot description names no scenario\n"},
      {dir + "/cpu.boot", "zelko: " + dir + "/cpu.boot: cpu 9999: not one of the CPUs allowed (" +
                              AllowedCpus() + ")\n"},
      {"--output " + boot + " " + boot,
       "zelko: cannot write " + boot + "/zelko.lock: Not a directory\n"},
      {"--runlength 10", "zelko: no boot file\n" + usage},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.words);
    const qbxtest::KernelRun run = qbxtest::RunZelko(c.words);
    EXPECT_EQ(run.status, 2);
    EXPECT_EQ(run.err, c.err);
    EXPECT_EQ(run.out, "");
  }
  const qbxtest::KernelRun help = qbxtest::RunZelko("--help");
  EXPECT_EQ(help.status, 0);
  EXPECT_EQ(help.out.substr(0, help.out.find('\n')), "usage: zelko [OPTION]... BOOTFILE");
  // Options before the boot file are taken as after it: the counters are written.
  const qbxtest::KernelRun before = qbxtest::RunZelko("--runlength 10 --counters " + boot);
  EXPECT_EQ(before.status, 0) << before.err;
  EXPECT_NE(ReadText(dir + "/out/counters.txt"), "");
}

struct ObjectCase {
  const char* name;
  std::string boot;     // lines of the boot description after the service manager
  std::string object;   // whose console says why ("" when the kernel says it)
  std::string line;     // that console's line
  std::string summary;  // the kernel's last line
};

// Files of the boot description an object cannot use: the run goes on without what is missing,
// and ends with status 1 and a summary that names the object and its reason.
TEST(UserMistakes, FilesAnObjectCannotUseFailTheRun) {
  const std::string dir = qbxtest::ScratchDirectory();
  qbxtest::WriteFile(dir + "/bad.conf",
                     "# pairs\nKinex.Move.KinexMessage.S\nKinex.Move.KinexMessage.S "
                     "Client.Move.KinexMessage.O\n");
  qbxtest::WriteFile(dir + "/plain.txt", "not a folder\n");
  const std::string cannotRead = "cannot read the connection configuration ";
  const std::string notPair =
      dir + "/bad.conf:2: not a subject and observer pair: Kinex.Move.KinexMessage.S";
  const std::string fsm = "program FileSystemManager FileSystemManager\n";
  const ObjectCase cases[] = {
      {"ConnectionsMissing", "connections " + dir + "/none.conf\n", "OServiceManager",
       cannotRead + dir + "/none.conf: No such file or directory"},
      {"ConnectionsAFolder", "connections " + dir + "\n", "OServiceManager",
       cannotRead + dir + ": not a regular file"},
      {"ConnectionsWithABadLine", "connections " + dir + "/bad.conf\n", "OServiceManager", notPair},
      {"RootMissing", "root " + dir + "/none\n" + fsm, "FileSystemManager",
       "the storage-medium root " + dir + "/none: No such file or directory"},
      {"RootAFile", "root " + dir + "/plain.txt\n" + fsm, "FileSystemManager",
       "the storage-medium root " + dir + "/plain.txt: not a folder"},
      {"ConsoleInputMissing", "input OServiceManager " + dir + "/keys.txt\n", "", "",
       "summary: OServiceManager cannot read console input " + dir + "/keys.txt"},
  };
  for (const ObjectCase& c : cases) {
    SCOPED_TRACE(c.name);
    auto run =
        qbxtest::BootSystem("runlength 100\nprogram OServiceManager OServiceManager\n" + c.boot);
    EXPECT_EQ(run.exitStatus, 1) << run.output;
    ASSERT_FALSE(run.kernelLog.empty());
    if (c.object.empty()) {
      EXPECT_EQ(run.kernelLog.back(), c.summary);
      continue;
    }
    ASSERT_FALSE(run.Console(c.object).empty());
    EXPECT_EQ(run.Console(c.object)[0], c.object + ": " + c.line);
    EXPECT_EQ(run.kernelLog.back(), "summary: " + c.object + " failed Init (" + c.line + ")");
    // The summary is the kernel's last line on the terminal too, at the run's virtual time (the
    // run ends at 0 ms: nothing is left to run).
    EXPECT_EQ(run.output.substr(run.output.rfind("t=")),
              "t=0ms zelko: summary: " + c.object + " failed Init (" + c.line + ")\n");
  }
}

// Output that cannot be written is lost and fails the run: the robot says where and why on the
// terminal and its console, runs on without its trace and fails its Stop; a console file the
// kernel cannot make is named on the terminal and in the summary. (A full disk under the trace:
// FaultOutput.)
TEST(UserMistakes, OutputThatCannotBeWrittenFailsTheRun) {
  const std::string dir = qbxtest::ScratchDirectory();
  qbxtest::WriteFile(dir + "/out/robot-trace.csv/keep", "");
  qbxtest::WriteFile(dir + "/out/A.console/keep", "");
  qbxtest::WriteFile(dir + "/a.boot",
                     "runlength 100\noutput out\nprogram OVirtualRobot OVirtualRobot\n"
                     "program A zelko_testobject\n");
  const qbxtest::KernelRun run = qbxtest::RunZelko(dir + "/a.boot");
  const std::string trace =
      "OVirtualRobot: cannot write " + dir + "/out/robot-trace.csv: Is a directory\n";
  EXPECT_EQ(run.status, 1);
  EXPECT_EQ(ReadText(dir + "/out/OVirtualRobot.console"), trace);
  EXPECT_EQ(run.err, "zelko: cannot write " + dir + "/out/A.console: Is a directory\n" + trace);
  EXPECT_EQ(run.out.substr(run.out.rfind("t=")),
            "t=100ms zelko: summary: OVirtualRobot failed Stop, A.console incomplete\n");
}

// Kinex takes a default row when its base-posture file cannot be read and runs on, as its own code
// says; the run fails and the summary quotes Kinex's line, and names the tail move that no path
// from oNeutral serves without the base postures.
TEST(UserMistakes, AStorageRootWithoutTheBasePostureFileFailsTheRun) {
  qbxtest::RobotSetup setup;
  setup.objects = {"SWAYKA"};
  setup.root = qbxtest::ScratchDirectory() + "/flashcard";
  qbxtest::WriteFile(setup.root + "/VELOR/MW/DATA/P/README", "no base postures here\n");
  setup.runlengthMs = 500;
  const auto run =
      qbxtest::BootRobot(setup, "at 100ms move type=after mask=0x001 name=oStanding id=1\n");
  EXPECT_EQ(run.exitStatus, 1);
  ASSERT_FALSE(run.Console("Kinex").empty());
  EXPECT_EQ(run.Console("Kinex")[0],
            "Kinex NotifyRegisterMotion fail to read base posture from file");
  EXPECT_EQ(run.LogOf("summary: "),
            Lines{"summary: Kinex reported 'Kinex NotifyRegisterMotion fail to read base posture "
                  "from file', moves failed: tail id 1 oStanding (no path from oNeutral to "
                  "oStanding in the tail network)"});
}

struct ScenarioCase {
  std::string line;
  std::string robot;   // the robot's reason; "" when the robot takes the line
  std::string client;  // the client's reason; "" when the client takes the line
  std::string model = "QBX-110";
};

// A scenario is checked whole when it is read, by the robot and by the client alike: a line that
// does not fit fails both Inits with FILE:LINE and the reason, before anything runs. The client
// knows the engines' command blocks and the model's body parts: a walk block a word short or of
// three words, a tail period the engine would raise, a tail move on the QBX-120.
TEST(UserMistakes, EveryScenarioLineIsCheckedWhenRead) {
  const std::string colour =
      "orange, blue, green, grey, black or L,B1,B2 with each number from 0 to 255";
  const std::string walkAddress = "0x02000002,0x54494147,0x5f324152,0x53";
  // clang-format off
  const ScenarioCase cases[] = {
      {"at 0ms paw leg=7 state=down", "key 'leg' of verb 'paw' takes 0, 1, 2, 3 or all, got '7'", "="},
      {"at 0ms paw leg=all state=dwon", "key 'state' of verb 'paw' takes up or down, got 'dwon'", "="},
      {"at 0ms ball x=ten y=2 colour=orange", "key 'x' of verb 'ball' takes a whole number from -10000 to 10000, got 'ten'", "="},
      {"at 0ms ball x=1 y=2 colour=purple", "key 'colour' of verb 'ball' takes " + colour + ", got 'purple'", "="},
      {"at 0ms ball x=1 y=2 colour=10,20", "key 'colour' of verb 'ball' takes " + colour + ", got '10,20'", "="},
      {"at 0ms move type=aftr mask=0x010", "key 'type' of verb 'move' takes interrupt, after, startpos-interrupt, startpos, stop, estop or a 32-bit number, got 'aftr'", "="},
      {"at 0ms hold service=finsh", "key 'service' of verb 'hold' takes finish, report or results, got 'finsh'", "="},
      {"at 0ms push joint=PRM:/r9/c1-Joint2:j1 offset=10", "key 'joint' of verb 'push' takes a joint locator of the QBX-110, got 'PRM:/r9/c1-Joint2:j1'", ""},
      {"at 0ms hold service=results", "", "key 'service' of verb 'hold' takes finish or report for the client, got 'results'"},
      {"at 0ms colour command=sett channel=0", "key 'command' of verb 'colour' takes set, reset, learn, count, measure or a 32-bit number, got 'sett'", "="},
      {"at 0ms colour command=set channel=0", "", "verb 'colour' needs key 'row' for command set"},
      {"at 0ms start type=start name=NToSit", "", "verb 'start' is the engine driver's, not the client's: a robot scenario cannot play it"},
      {"at 0ms move type=after mask=0x010 name=oWalking id=1 block=0x0101,8," + walkAddress, "", "the walk block of oWalking is 7 words: walk word, steps, kick angle, then " + walkAddress + " (the block type and \"GAITRA2_S\"); got 6"},
      {"at 0ms move type=after mask=0x010 name=oWalking id=1 block=0x0101,8,0", "", "the walk block of oWalking is 7 words: walk word, steps, kick angle, then " + walkAddress + " (the block type and \"GAITRA2_S\"); got 3"},
      {"at 0ms move type=after mask=0x001 name=oSwinging id=1 period=10 j2=400000", "", "the tail block of oSwinging: period takes 0 (untimed) or 32 to 2147483647 ms, got 10"},
      {"at 0ms move type=after mask=0x010 name=oWalking id=1 walk=1 speed=1", "", "the walk block of oWalking needs key 'steps'"},
      {"at 0ms move type=after mask=0x001 name=oSwinging id=1 period=600 j2=400000", "", "key 'mask' of verb 'move' takes a body part of the QBX-120, which has no tail, got '0x001'", "QBX-120"},
  };
  // clang-format on
  const std::string dir = qbxtest::ScratchDirectory();
  for (const ScenarioCase& c : cases) {
    SCOPED_TRACE(c.line);
    const std::string file = dir + "/mine.scn";
    qbxtest::WriteFile(file, std::string("# mine\nat 0ms distance mm=250\n") + c.line + "\n");
    auto run = qbxtest::BootSystem("model " + c.model + "\nrunlength 100\nscenario " + file +
                                   "\nprogram OServiceManager OServiceManager\n"
                                   "program OVirtualRobot OVirtualRobot\n"
                                   "program Client kinex_client\n");
    const std::string robot = c.robot.empty() ? "" : file + ":3: " + c.robot;
    const std::string client =
        c.client.empty() ? "" : file + ":3: " + (c.client == "=" ? c.robot : c.client);
    EXPECT_EQ(run.exitStatus, 1);
    EXPECT_EQ(run.Console("OVirtualRobot"),
              robot.empty() ? Lines{} : Lines{"OVirtualRobot: " + robot});
    EXPECT_EQ(run.Console("Client"), client.empty() ? Lines{} : Lines{"kinex_client: " + client});
    std::string summary;
    if (!robot.empty()) summary += "OVirtualRobot failed Init (" + robot + ")";
    if (!client.empty())
      summary += std::string(summary.empty() ? "" : ", ") + "Client failed Init (" + client + ")";
    EXPECT_EQ(run.LogOf("summary: "), Lines{"summary: " + summary});
    // On the terminal the summary is the last line: at 0 ms when the robot refused the scenario
    // too (nothing is left to run), else at the run's end.
    EXPECT_EQ(
        run.output.substr(run.output.rfind("t=")),
        (robot.empty() ? "t=100ms" : "t=0ms") + std::string(" zelko: summary: ") + summary + "\n");
  }
}

// The engine driver reads the same language and takes only its own service.
TEST(UserMistakes, TheEngineDriverTakesOnlyItsOwnService) {
  const std::string file = qbxtest::ScratchDirectory() + "/driver.scn";
  qbxtest::WriteFile(file, "at 0ms start type=start name=NToSit\nat 10ms hold service=finish\n");
  auto run = qbxtest::BootSystem("runlength 100\nscenario " + file +
                                 "\nprogram OServiceManager OServiceManager\n"
                                 "program Driver engine_driver\n");
  const std::string why =
      file + ":2: key 'service' of verb 'hold' takes results for the engine driver, got 'finish'";
  EXPECT_EQ(run.exitStatus, 1);
  EXPECT_EQ(run.Console("Driver"), Lines{"engine_driver: " + why});
  EXPECT_EQ(run.LogOf("summary: "), Lines{"summary: Driver failed Init (" + why + ")"});
}

}  // namespace

struct MoveCase {
  const char* name;
  std::string scenario;
  int status;
  Lines moves;          // the kernel's lines on the scenario's moves, after "moves: "
  std::string summary;  // "" when the run did not fail
};

// Every move the scenario sends is told with its outcome and, when incomplete, the reason: a name
// no engine registered, a mask no network takes and a posture no path reaches fail the run and are
// named in the summary; a move ended by the scenario's own stop or emergency stop does not.
TEST(UserMistakes, EveryMoveIsToldWithItsOutcome) {
  const std::string dir = qbxtest::ScratchDirectory();
  const std::string file = dir + "/moves.scn";
  const std::string stand = "at 100ms move type=after mask=0x111 name=oStanding id=3\n";
  // clang-format off
  const MoveCase cases[] = {
      {"AMisspeltPosture", "at 100ms move type=after mask=0x010 name=oStandng id=1\n", 1,
       {"legs: id 1 oStandng (" + file + ":1 at 100 ms): incomplete at 100 ms: no posture or motion oStandng in the legs network"},
       "moves failed: legs id 1 oStandng (no posture or motion oStandng in the legs network)"},
      {"AMaskOfNoNetwork", "at 100ms move type=after mask=0x112 name=oStanding id=2\n", 1,
       {"mask 0x00000112: id 2 oStanding (" + file + ":1 at 100 ms): incomplete at 100 ms: no network takes mask 0x00000112"},
       "moves failed: mask 0x00000112 id 2 oStanding (no network takes mask 0x00000112)"},
      {"TheHeadToALegsMotion", "at 100ms move type=after mask=0x100 name=oWalking id=4\n", 1,
       {"head: id 4 oWalking (" + file + ":1 at 100 ms): incomplete at 100 ms: no posture or motion oWalking in the head network"},
       "moves failed: head id 4 oWalking (no posture or motion oWalking in the head network)"},
      {"SitAfterStand", stand + "at 100ms move type=after mask=0x111 name=oSitting id=4\n", 1,
       {"whole body: id 3 oStanding (" + file + ":1 at 100 ms): complete at 3984 ms",
        "whole body: id 4 oSitting (" + file + ":2 at 100 ms): incomplete at 3984 ms: no path from oStanding to oSitting in the whole body network"},
       "moves failed: whole body id 4 oSitting (no path from oStanding to oSitting in the whole body network)"},
      {"EndedByTheScenariosEmergencyStop",
       "at 100ms move type=after mask=0x111 name=oSitting id=1\nat 2000ms move type=estop mask=0x111 id=2\n", 0,
       {"whole body: id 1 oSitting (" + file + ":1 at 100 ms): incomplete at 2000 ms: emergency stop at 2000 ms (" + file + ":2)"},
       ""},
      {"DroppedByTheScenariosStop",
       stand + "at 100ms move type=after mask=0x010 name=oStanding id=5\nat 200ms move type=stop mask=0x010 id=6\n", 0,
       {"whole body: id 3 oStanding (" + file + ":1 at 100 ms): incomplete at 1584 ms: stopped at 200 ms (" + file + ":3)",
        "legs: id 5 oStanding (" + file + ":2 at 100 ms): incomplete at 200 ms: stopped at 200 ms (" + file + ":3)"},
       ""},
  };
  // clang-format on
  for (const MoveCase& c : cases) {
    SCOPED_TRACE(c.name);
    qbxtest::WriteFile(file, c.scenario);
    qbxtest::RobotSetup setup;
    setup.objects = {"POSTRA", "TRAKTA", "GAITRA", "SWAYKA"};
    setup.runlengthMs = 6000;
    const auto run = qbxtest::BootRobotFile(setup, file);
    EXPECT_EQ(run.exitStatus, c.status);
    Lines moves;
    for (const std::string& line : run.LogOf("moves: ")) moves.push_back(line.substr(7));
    EXPECT_EQ(moves, c.moves);
    EXPECT_EQ(run.LogOf("summary: "), c.summary.empty() ? Lines{} : Lines{"summary: " + c.summary});
  }
}

// A real-time run shows its progress on a terminal, rewriting one line in place and erasing it at
// the end; the same run writes nothing more to a standard error that is no terminal.
TEST(UserMistakes, ARealTimeRunShowsItsProgressOnATerminalOnly) {
  if (std::system("command -v script > /dev/null") != 0) GTEST_SKIP() << "no script(1)";
  const std::string dir = qbxtest::ScratchDirectory();
  const std::string boot = dir + "/a.boot";
  qbxtest::WriteFile(boot, "time realtime\nrunlength 2100\noutput " + dir +
                               "/out\nprogram OVirtualRobot OVirtualRobot\n");
  const qbxtest::KernelRun piped = qbxtest::RunZelko(boot);
  EXPECT_EQ(piped.status, 0);
  EXPECT_EQ(piped.err, "");
  const std::string command = "script -qec '" + qbxtest::BinDirectory() + "/zelko " + boot + " " +
                              qbxtest::DesignArguments() + " > " + dir + "/stdout.txt' " + dir +
                              "/terminal.txt > /dev/null";
  ASSERT_EQ(std::system(command.c_str()), 0);
  std::string shown = ReadText(dir + "/terminal.txt");
  // script(1) frames what the terminal showed with a line of its own before and after.
  shown = shown.substr(shown.find('\n') + 1);
  shown = shown.substr(0, shown.find("\nScript done"));
  ASSERT_GE(shown.size(), 4u) << shown;
  EXPECT_EQ(shown.substr(shown.size() - 4), "\r\033[K") << shown;
  // Each showing: "\rzelko: MS ms of virtual time, MS/8 frames, trace X.Y MB\033[K", the first
  // at the run's start, then one a second of wall time.
  std::vector<uint64_t> times;
  for (size_t at = 0; (at = shown.find("\rzelko: ", at)) != std::string::npos; ++at) {
    const size_t end = shown.find("\033[K", at);
    ASSERT_NE(end, std::string::npos) << shown;
    const std::string line = shown.substr(at + 1, end - at - 1);
    unsigned long long ms = 0, frames = 0;
    char rest[64] = "";
    ASSERT_EQ(std::sscanf(line.c_str(), "zelko: %llu ms of virtual time, %llu frames, %63[^\n]",
                          &ms, &frames, rest),
              3)
        << line;
    EXPECT_EQ(frames, ms / 8) << line;
    const std::string trace = rest;
    EXPECT_TRUE(trace == "no trace" || (trace.rfind("trace ", 0) == 0 && trace.size() > 9 &&
                                        trace.substr(trace.size() - 3) == " MB"))
        << line;
    times.push_back(ms);
  }
  ASSERT_GE(times.size(), 2u) << shown;
  EXPECT_EQ(times[0], 0u);
  EXPECT_GE(times.back(), 1000u);
}

// A scenario of one's own is played whole: without a run length the run ends once its last event
// has played and every move it sent has ended; with a shorter one, the events after the run's end
// are named.
TEST(UserMistakes, AScenarioIsPlayedWholeOrTheRunSaysWhatWasNot) {
  const std::string dir = qbxtest::ScratchDirectory();
  const std::string file = dir + "/stand.scn";
  qbxtest::WriteFile(file,
                     "at 100ms move type=after mask=0x111 name=oStanding id=1\n"
                     "at 2000ms attitude roll=0 pitch=0\n"
                     "at 8000ms paw leg=0 state=up\n"
                     "at 9000ms paw leg=0 state=down\n");
  const std::string boot = qbxtest::SourceDirectory() + "/config/boot/default.boot";
  const std::string options = " --output " + dir + "/out --scenario " + file;
  const qbxtest::KernelRun whole = qbxtest::RunZelko(boot + options);
  EXPECT_EQ(whole.status, 0) << whole.err;
  EXPECT_NE(whole.out.find("t=9000ms zelko: run: ended at virtual time 9000 ms\n"),
            std::string::npos)
      << whole.out;
  EXPECT_EQ(whole.out.find("not played"), std::string::npos);
  // The move outlasts the last event: the run waits for it.
  qbxtest::WriteFile(file, "at 100ms move type=after mask=0x111 name=oStanding id=1\n");
  const qbxtest::KernelRun waits = qbxtest::RunZelko(boot + options);
  EXPECT_EQ(waits.status, 0) << waits.err;
  EXPECT_NE(waits.out.find("t=3984ms zelko: run: ended at virtual time 3984 ms\n"),
            std::string::npos)
      << waits.out;
  qbxtest::WriteFile(file,
                     "at 100ms move type=after mask=0x111 name=oStanding id=1\n"
                     "at 2000ms attitude roll=0 pitch=0\n"
                     "at 8000ms paw leg=0 state=up\n"
                     "at 9000ms paw leg=0 state=down\n");
  const qbxtest::KernelRun cut = qbxtest::RunZelko(boot + options + " --runlength 5000");
  EXPECT_EQ(cut.status, 0) << cut.err;
  EXPECT_NE(cut.out.find("t=5000ms zelko: not played: 2 events after the run's end at 5000 ms, "
                         "first " +
                         file + ":3 at 8000 ms\n"),
            std::string::npos)
      << cut.out;
}

// One run per output folder: a second run into the folder of a run under way is refused at once,
// naming the first's process, and leaves the first's files alone; once the first has ended, the
// folder is free again.
TEST(UserMistakes, ASecondRunIntoTheSameFolderIsRefused) {
  qbxtest::BackgroundRun first("watchdog 60\nprogram S hostile_object spin\n");
  ASSERT_TRUE(first.AwaitUnderWay("S", "spinning"));
  const std::string out = first.directory + "/out";
  const std::string boot = first.directory + "/second.boot";
  qbxtest::WriteFile(boot, "runlength 10\noutput " + out + "\nprogram A zelko_testobject\n");
  const std::vector<std::string> before = first.KernelLog();
  const qbxtest::KernelRun second = qbxtest::RunZelko(boot);
  EXPECT_EQ(second.status, 2);
  EXPECT_EQ(second.err, "zelko: " + out + " is in use by the run of process " +
                            std::to_string(first.pid) + " (" + out + "/zelko.lock)\n");
  EXPECT_EQ(second.out, "");
  EXPECT_EQ(first.KernelLog(), before);
  EXPECT_EQ(ReadText(out + "/zelko.lock"), std::to_string(first.pid) + "\n");
  first.Signal(SIGTERM);
  EXPECT_EQ(first.Wait(), 143);
  const qbxtest::KernelRun after = qbxtest::RunZelko(boot);
  EXPECT_EQ(after.status, 0) << after.err;
}

// The model goes with its storage medium: --model swaps the shipped boot description's root and
// connections for the model's own (Kinex then finds its base postures) and refuses a description
// of its own.
TEST(UserMistakes, TheModelGoesWithItsStorageMedium) {
  const std::string dir = qbxtest::ScratchDirectory();
  const std::string boot = qbxtest::SourceDirectory() + "/config/boot/default.boot";
  const std::string look = dir + "/look.scn";
  qbxtest::WriteFile(look, "at 100ms move type=after mask=0x100 name=oStay id=1\n");
  const std::string options = " --runlength 5000 --output " + dir + "/out --scenario ";
  const qbxtest::KernelRun qbx120 = qbxtest::RunZelko(boot + " --model QBX-120" + options + look);
  EXPECT_EQ(qbx120.status, 0) << qbx120.err;
  EXPECT_EQ(ReadText(dir + "/out/Kinex.console"), "");
  EXPECT_NE(qbx120.out.find("zelko: moves: head: id 1 oStay (" + look + ":1 at 100 ms): complete"),
            std::string::npos)
      << qbx120.out;
  const std::string own = dir + "/own.boot";
  qbxtest::WriteFile(own, "model QBX-110\nroot " + dir + "\nprogram A zelko_testobject\n");
  const qbxtest::KernelRun refused = qbxtest::RunZelko(own + " --model QBX-120");
  EXPECT_EQ(refused.status, 2);
  EXPECT_EQ(refused.err, "zelko: " + own +
                             ": --model QBX-120: the boot description is of the "
                             "QBX-110, with the root " +
                             dir +
                             " and the connections (none); give a "
                             "boot description of the QBX-120\n");
}
