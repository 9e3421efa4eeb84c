#include "host/kernel/boot_description.h"

#include <gtest/gtest.h>

namespace {

using zelko_host::BootDescription;
using zelko_host::ParseBootDescription;

TEST(BootDescription, ReadsEveryDirectiveAndResolvesPaths) {
  BootDescription boot;
  std::string error;
  ASSERT_TRUE(ParseBootDescription(
      "# main job\n"
      "model QBX-120\n"
      "root ../flash   # the medium\n"
      "connections /etc/c.cfg\n"
      "time realtime\n"
      "runlength 2500\n"
      "output out\n"
      "program OServiceManager qbx_servicemanager --verbose\n"
      "program Kinex ./objects/kinex\n"
      "input Kinex keys.txt\n",
      "/boot", "/bin", &boot, &error))
      << error;
  EXPECT_EQ(boot.model, "QBX-120");
  EXPECT_EQ(boot.root, "/boot/../flash");
  EXPECT_EQ(boot.connections, "/etc/c.cfg");
  EXPECT_TRUE(boot.realtime);
  EXPECT_EQ(boot.runLengthMs, 2500u);
  EXPECT_EQ(boot.output, "/boot/out");
  ASSERT_EQ(boot.programs.size(), 2u);
  EXPECT_EQ(boot.programs[0].name, "OServiceManager");
  EXPECT_EQ(boot.programs[0].executable, "/bin/qbx_servicemanager");
  EXPECT_EQ(boot.programs[0].arguments, (std::vector<std::string>{"--verbose"}));
  EXPECT_EQ(boot.programs[1].executable, "/boot/./objects/kinex");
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
      {"model\n", "line 1: model takes one value"},
      {"program A\n", "line 1: program NAME EXECUTABLE [ARG...]"},
      {"program A/B x\n", "line 1: bad program name 'A/B'"},
      {"program A x\nprogram A y\n", "line 2: program 'A' named twice"},
      {"input B f\n", "line 1: input for unknown program 'B'"},
      {"counters maybe\n", "line 1: counters is on or off"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.text);
    BootDescription boot;
    std::string error;
    EXPECT_FALSE(ParseBootDescription(c.text, "/b", "/bin", &boot, &error));
    EXPECT_EQ(error, c.error);
  }
}

}  // namespace
