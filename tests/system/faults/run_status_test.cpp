// zelko's exit status and summary, refused boot descriptions, and a boot description that means
// the same from any current folder.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "tests/support/system_boot.h"

namespace {

using Lines = std::vector<std::string>;

using qbxtest::ReadText;

TEST(FaultRunStatus, EveryObjectThatFailedIsNamedAndTheStatusIsOne) {
  // A fails its Init, C crashes when B calls it, X cannot be started; D runs to the end.
  auto run = qbxtest::BootSystem(
      "program A zelko_testobject --init-status 5\n"
      "program X ./no-such-program\n"
      "program C zelko_testobject\n"
      "program D zelko_testobject\n"
      "program B zelko_testobject call:C:8 call:D:4:3\n");
  EXPECT_EQ(run.exitStatus, 1);
  EXPECT_EQ(run.LogOf("summary: "), (Lines{"summary: A failed Init, X died, C died"}));
  EXPECT_EQ(run.Console("B")[5],
            "call:D:4:3 -> status 0 reply 00000003 eeeeeeee eeeeeeee eeeeeeee");
  EXPECT_EQ(run.output.substr(run.output.rfind("zelko: ")),
            "zelko: summary: A failed Init, X died, C died\n");
}

// A Start that fails is a failure of the run, unless the object's Init failed before: that is the
// reason its Start fails too.
TEST(FaultRunStatus, AFailedStartIsNamedUnlessInitFailedFirst) {
  struct Case {
    const char* arguments;
    const char* summary;
  };
  const Case cases[] = {
      {"--start-status 2", "summary: A failed Start"},
      {"--init-status 5 --start-status 2", "summary: A failed Init"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.arguments);
    auto run = qbxtest::BootSystem(std::string("program A zelko_testobject ") + c.arguments +
                                   "\nprogram B zelko_testobject\n");
    EXPECT_EQ(run.exitStatus, 1);
    EXPECT_EQ(run.LogOf("summary: "), (Lines{c.summary}));
    EXPECT_EQ(run.LogOf("A: Start"), (Lines{"A: Start -> status 2"}));
  }
}

TEST(FaultRunStatus, EmptyUnreadableAndOversizedBootDescriptionsAreRefused) {
  const std::string dir = qbxtest::ScratchDirectory();
  qbxtest::WriteFile(dir + "/empty.boot", "");
  qbxtest::WriteFile(dir + "/comments.boot", "# nothing\nmodel QBX-120\n");
  qbxtest::WriteFile(dir + "/long.boot",
                     "program A zelko_testobject\n" + std::string(10 << 20, 'x') + " 1\n");
  qbxtest::WriteFile(dir + "/sub/keep", "");
  struct Case {
    std::string file;
    std::string error;
  };
  const Case cases[] = {
      {dir + "/empty.boot", "zelko: " + dir + "/empty.boot: no program\n"},
      {dir + "/comments.boot", "zelko: " + dir + "/comments.boot: no program\n"},
      {dir + "/sub", "zelko: " + dir + "/sub: not a readable file\n"},
      {dir + "/missing.boot", "zelko: " + dir + "/missing.boot: not a readable file\n"},
      {dir + "/long.boot", "zelko: " + dir + "/long.boot: line 2: unknown directive '" +
                               std::string(200, 'x') + "'...\n"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.file);
    const qbxtest::KernelRun out = qbxtest::RunZelko(c.file + " --output " + dir + "/out", dir);
    EXPECT_EQ(out.status, 2);
    EXPECT_EQ(out.err, c.error);
  }
}

TEST(FaultRunStatus, RelativeProgramArgumentsAreTakenFromTheBootFilesFolder) {
  const std::string dir = qbxtest::ScratchDirectory();
  qbxtest::WriteFile(dir + "/boot/data/note.txt", "from the boot folder\n");
  qbxtest::WriteFile(dir + "/boot/a.boot",
                     "output ../out\nprogram H hostile_object read ./data/note.txt\n");
  for (const std::string& folder : std::vector<std::string>{"/", dir, dir + "/boot"}) {
    SCOPED_TRACE(folder);
    const qbxtest::KernelRun out = qbxtest::RunZelko(dir + "/boot/a.boot", folder);
    EXPECT_EQ(out.status, 0) << out.err;
    EXPECT_EQ(ReadText(dir + "/out/H.console"), "read: from the boot folder\ntallied 0 messages\n");
  }
}

TEST(FaultRunStatus, TheMainJobRunsFromAnyFolder) {
  const std::string out = qbxtest::ScratchDirectory();
  const qbxtest::KernelRun run = qbxtest::RunZelko(
      qbxtest::SourceDirectory() + "/config/boot/default.boot --runlength 3000 --output " + out,
      "/");
  EXPECT_EQ(run.status, 0) << run.err;
  // The simulated robot and the client read the scenario: the client's first command is sent.
  EXPECT_EQ(ReadText(out + "/OVirtualRobot.console"), "");
  EXPECT_NE(ReadText(out + "/Client.console").find("FinishCommand"), std::string::npos);
}

}  // namespace
