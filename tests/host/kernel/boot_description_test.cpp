/*
 * Feeds boot descriptions as text to ParseBootDescription and checks the filled BootDescription or
 * the exact error. Each call also passes two folders: one that relative paths are resolved
 * against, and one where executables given by bare name are found. Accepting tests assert that
 * parsing succeeded before they read fields, and print the error if it did not. Refusing tests run
 * tables of texts, most comparing the whole message including its line number, so a reworded
 * message or a changed order of checks fails here. No file is read: the paths are only joined as
 * strings.
 */
#include "host/kernel/boot_description.h"

#include <gtest/gtest.h>

namespace {

using host::kernel::BootDescription;
using host::kernel::ParseBootDescription;

// Starts from a fresh description and error on every call, so nothing named by one text can affect
// the next. The whole message is compared, not a part of it.
void ExpectRefused(const std::string& text, const std::string& expected) {
  SCOPED_TRACE(text);
  BootDescription boot;
  std::string error;
  EXPECT_FALSE(ParseBootDescription(text, "/b", "/bin", &boot, &error));
  EXPECT_EQ(error, expected);
}

TEST(BootDescription, ReadsEveryDirectiveAndResolvesPaths) {
  BootDescription boot;
  std::string error;
  ASSERT_TRUE(
      ParseBootDescription("# main job\n"
                           "model QBX-120\n"
                           "root ../flash   # the medium\n"
                           "connections /etc/c.cfg\n"
                           "scenario ../scenarios/a.scn\n"
                           "time realtime\n"
                           "runlength 2500\n"
                           "output out\n"
                           "robot process\n"
                           "program OServiceManager qbx_servicemanager --verbose\n"
                           "program Kinex ./objects/kinex\n"
                           "input Kinex keys.txt\n",
                           "/boot", "/bin", &boot, &error))
      << error;
  EXPECT_EQ(boot.model, "QBX-120");
  // The folder is put in front and nothing is normalised: "../flash" becomes "/boot/../flash",
  // with the trailing comment and the spaces before it dropped. An absolute path, as for
  // connections, is kept as written.
  EXPECT_EQ(boot.root, "/boot/../flash");
  EXPECT_EQ(boot.connections, "/etc/c.cfg");
  EXPECT_EQ(boot.scenario, "/boot/../scenarios/a.scn");
  EXPECT_TRUE(boot.realtime);
  EXPECT_EQ(boot.runLengthMs, 2500u);
  EXPECT_EQ(boot.output, "/boot/out");
  EXPECT_FALSE(boot.robotInKernel);
  // Stops the test here on a wrong count, since the lines below index both programs.
  ASSERT_EQ(boot.programs.size(), 2u);
  EXPECT_EQ(boot.programs[0].name, "OServiceManager");
  // A bare executable name is taken from the second folder, while one holding a slash, such as
  // "./objects/kinex", is taken from the boot folder.
  EXPECT_EQ(boot.programs[0].executable, "/bin/qbx_servicemanager");
  EXPECT_EQ(boot.programs[0].arguments, (std::vector<std::string>{"--verbose"}));
  EXPECT_EQ(boot.programs[1].executable, "/boot/./objects/kinex");
  // Unlike an executable, an input file given by bare name is resolved against the boot folder.
  EXPECT_EQ(boot.programs[1].inputFile, "/boot/keys.txt");
}

TEST(BootDescription, RefusesBadLinesNamingTheLine) {
  struct Case {
    const char* text;
    const char* error;
  };
  const Case cases[] = {
      {"speed 3\n", "line 1: unknown directive 'speed'"},
      {"\n\ntime slow\n", "line 3: time is fast or realtime"},
      {"runlength -5\n", "line 1: runlength is a number of milliseconds"},
      {"runlength 86400001\n",
       "line 1: runlength 86400001 is more than the longest run, 86400000 ms (24 h of virtual "
       "time)"},
      {"model\n", "line 1: model takes one value"},
      {"program A\n", "line 1: program NAME EXECUTABLE [ARG...]"},
      {"program A/B x\n", "line 1: bad program name 'A/B'"},
      {"program A x\nprogram A y\n", "line 2: program 'A' named twice"},
      {"input B f\n", "line 1: input for unknown program 'B'"},
      {"watchdog 0\n", "line 1: watchdog is a number of seconds from 1 to 86400"},
      {"watchdog 86401\n", "line 1: watchdog is a number of seconds from 1 to 86400"},
      {"limit timers\n", "line 1: limit KIND N"},
      {"limit files 3\n",
       "line 1: unknown limit 'files' (regions, region-bytes, messages, reply-boxes, timers, "
       "console-bytes, memory, deliveries-per-instant, trace-bytes)"},
      {"limit timers -1\n", "line 1: limit timers is a number"},
      {"limit deliveries-per-instant 0\n", "line 1: limit deliveries-per-instant is at least 1"},
      {"limit trace-bytes 1GiB\n", "line 1: limit trace-bytes is a number"},
      {"counters maybe\n", "line 1: counters is on or off"},
      {"robot thread\n", "line 1: robot is in-kernel or process"},
      {"robot\n", "line 1: robot takes one value"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.text);
    BootDescription boot;
    std::string error;
    EXPECT_FALSE(ParseBootDescription(c.text, "/b", "/bin", &boot, &error));
    EXPECT_EQ(error, c.error);
  }
}

// Tries each directive with no value and with two. The count is checked before the value: "time a
// b" is told that time takes one value, not that it is fast or realtime.
TEST(BootDescription, EveryDirectiveOfOneValueTakesExactlyOne) {
  const char* directives[] = {"model",  "root",      "connections", "scenario",
                              "output", "time",      "runlength",   "watchdog",
                              "cpu",    "transport", "robot",       "counters"};
  for (const char* directive : directives) {
    for (const char* values : {"", " a b"}) {
      ExpectRefused(std::string(directive) + values + "\n",
                    "line 1: " + std::string(directive) + " takes one value");
    }
  }
}

// A line with more than one fault names the first checked; the first bad line is the one named.
TEST(BootDescription, ReportsTheFirstFaultOfTheFirstBadLine) {
  struct Case {
    const char* text;
    const char* error;
  };
  const Case cases[] = {
      {"limit files x\n",
       "line 1: unknown limit 'files' (regions, region-bytes, messages, reply-boxes, timers, "
       "console-bytes, memory, deliveries-per-instant, trace-bytes)"},
      {"limit deliveries-per-instant x\n", "line 1: limit deliveries-per-instant is a number"},
      {"limit files\n", "line 1: limit KIND N"},
      {"program A/B\n", "line 1: program NAME EXECUTABLE [ARG...]"},
      {"program A x\nprogram A/B x\n", "line 2: bad program name 'A/B'"},
      {"input B\n", "line 1: input NAME FILE"},
      {"program A x\ninput A f g\n", "line 2: input NAME FILE"},
      {"time slow\nspeed 3\n", "line 1: time is fast or realtime"},
      {"program A x\n# speed 3\n  \ntime slow # fast\nspeed 3\n",
       "line 4: time is fast or realtime"},
      {"transport pipe\n", "line 1: transport is shm or socket"},
      {"models QBX-110\n", "line 1: unknown directive 'models'"},
      {"watchdog ten\n", "line 1: watchdog is a number of seconds from 1 to 86400"},
  };
  for (const auto& c : cases) ExpectRefused(c.text, c.error);
}

TEST(BootDescription, ReadsTheSwitchesEitherWay) {
  BootDescription boot;
  // Both fields are preset to the opposite of what the text asks for, so a directive that is
  // accepted but not stored would fail below.
  boot.realtime = true;
  boot.robotInKernel = false;
  std::string error;
  ASSERT_TRUE(ParseBootDescription(
      "time fast\nrobot in-kernel\ncounters on\ntransport socket\nconnections c.cfg\n", "/b",
      "/bin", &boot, &error))
      << error;
  EXPECT_FALSE(boot.realtime);
  EXPECT_TRUE(boot.robotInKernel);
  EXPECT_TRUE(boot.counters);
  EXPECT_EQ(boot.transport, host::Transport::kSocket);
  EXPECT_EQ(boot.connections, "/b/c.cfg");
}

TEST(BootDescription, WatchdogAndLimitsHaveDefaultsAndCanBeChanged) {
  BootDescription boot;
  std::string error;
  ASSERT_TRUE(ParseBootDescription("program A a\n", "/b", "/bin", &boot, &error));
  EXPECT_TRUE(boot.robotInKernel);
  EXPECT_EQ(boot.watchdogSeconds, 10u);
  EXPECT_EQ(boot.limits.regions, 256u);
  EXPECT_EQ(boot.limits.regionBytes, 16u << 20);
  EXPECT_EQ(boot.limits.messages, 512u);
  EXPECT_EQ(boot.limits.replyBoxes, 64u);
  EXPECT_EQ(boot.limits.timers, 256u);
  EXPECT_EQ(boot.limits.consoleBytes, 64u << 20);
  EXPECT_EQ(boot.limits.memory, 256u << 20);
  EXPECT_EQ(boot.deliveriesPerInstant, 100000u);
  EXPECT_EQ(boot.traceBytes, 1u << 30);
  // Clears the first result, so the values checked below cannot be left over from the defaults'
  // run.
  boot = BootDescription{};
  // clang-format off
  ASSERT_TRUE(ParseBootDescription(
      "watchdog 3\nlimit regions 1\nlimit region-bytes 2\nlimit messages 3\n"
      "limit reply-boxes 4\nlimit timers 0\nlimit console-bytes 5\nlimit memory 6\n"
      "limit deliveries-per-instant 6\nlimit trace-bytes 7\nprogram A a\n",
      "/b", "/bin", &boot, &error))
      << error;
  // clang-format on
  EXPECT_EQ(boot.watchdogSeconds, 3u);
  EXPECT_EQ(boot.limits.regions, 1u);
  EXPECT_EQ(boot.limits.regionBytes, 2u);
  EXPECT_EQ(boot.limits.messages, 3u);
  EXPECT_EQ(boot.limits.replyBoxes, 4u);
  // Zero is a valid limit for timers, while deliveries-per-instant must be at least 1.
  EXPECT_EQ(boot.limits.timers, 0u);
  EXPECT_EQ(boot.limits.consoleBytes, 5u);
  EXPECT_EQ(boot.limits.memory, 6u);
  EXPECT_EQ(boot.deliveriesPerInstant, 6u);
  EXPECT_EQ(boot.traceBytes, 7u);
}

// Only the arguments starting with "./" or "../" change here. A bare "z.scn", an absolute path and
// "--opt=a/b", whose slash comes later, reach the program as written.
TEST(BootDescription, RelativePathArgumentsAreTakenFromTheBootFilesFolder) {
  BootDescription boot;
  std::string error;
  // clang-format off
  ASSERT_TRUE(ParseBootDescription(
      "program A a ../s/x.scn ./y.scn z.scn /abs/w.scn --opt=a/b call:B:4:1,2 -x\n",
      "/boot", "/bin", &boot, &error))
      << error;
  // clang-format on
  EXPECT_EQ(boot.programs[0].arguments,
            (std::vector<std::string>{"/boot/../s/x.scn", "/boot/./y.scn", "z.scn", "/abs/w.scn",
                                      "--opt=a/b", "call:B:4:1,2", "-x"}));
}

TEST(BootDescription, ErrorsQuoteAtMostTwoHundredCharactersOfALine) {
  const std::string word(100000, 'k');
  // The long word stands in turn as directive, program name, limit kind and input's program. As a
  // program name it is refused although it holds nothing but letters.
  const std::string texts[] = {word + "\n", "program " + word + " x\n", "limit " + word + " 1\n",
                               "program A a\ninput " + word + " f\n"};
  for (const auto& text : texts) {
    BootDescription boot;
    std::string error;
    EXPECT_FALSE(ParseBootDescription(text, "/b", "/bin", &boot, &error));
    // The mark of the cut stands outside the closing quote, so it cannot be taken for part of the
    // word.
    EXPECT_NE(error.find("'" + std::string(200, 'k') + "'..."), std::string::npos);
    // The quote takes 205 characters with its marks and dots. The longest message here, the
    // unknown limit with its list of kinds, comes to 342.
    EXPECT_LT(error.size(), 400u);  // the quote and the words around it, not the line
  }
}

}  // namespace
