// zelko's command line: options before or after the boot file, and every mistake refused with the
// option and the value it names.
#include "host/kernel/command_line.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "tests/support/system_boot.h"

namespace {

using host::kernel::CommandLine;

// Turns lists of words into parsed command lines and boot descriptions with them applied, and
// compares fields and whole error texts. Words go through Parse, which builds an argv for
// ParseCommandLine; the resulting CommandLine is then laid over a BootDescription by
// ApplyCommandLine, which makes the checks that need the description, such as its scenario and its
// model. The allowed CPUs here are shared by every Parse call, and their gap at 4 and 5 is what
// makes "--cpu 4" a mistake and gives the text "0-3,6".
const std::vector<int> kCpus = {0, 1, 2, 3, 6};

// Parses the words after "zelko"; the error, or "" when they were taken.
std::string Parse(std::vector<std::string> words, CommandLine* line) {
  // The parser gets its words as main would, with the program's name first. An empty list
  // therefore still makes one word, and the answer has to be "no boot file", not a boot file
  // called "zelko".
  words.insert(words.begin(), "zelko");
  // The pointers lead into the strings of `words`, so the list must not change once they are
  // taken; the insertion above comes first for that reason.
  std::vector<char*> argv;
  for (std::string& w : words) argv.push_back(w.data());
  // The closing null is part of an argv but not of its count, so the call below passes
  // words.size() and not argv.size().
  argv.push_back(nullptr);
  std::string error;
  if (!host::kernel::ParseCommandLine(static_cast<int>(words.size()), argv.data(), kCpus, line,
                                      &error)) {
    return error;
  }
  // Success is the empty string, so a refusal must always carry a text to be told apart from it.
  return "";
}

// The words mix both spellings, "--time=realtime" and "--cpu 6", and put the boot file between
// options, so a value taken for the boot file or the reverse shows in the fields.
TEST(CommandLine, OptionsBeforeAndAfterTheBootFile) {
  const std::string scenario = qbxtest::ScratchDirectory() + "/a.scn";
  // The file must exist before Parse runs, since a scenario that cannot be read is refused there;
  // an empty one is enough.
  qbxtest::WriteFile(scenario, "");
  CommandLine line;
  ASSERT_EQ(Parse({"--runlength", "500", "--time=realtime", "robot.boot", "--cpu", "6",
                   "--transport", "socket", "--counters", "--output", "o", "--scenario", scenario,
                   "--model", "QBX-120", "--robot", "process"},
                  &line),
            "");
  EXPECT_EQ(line.bootFile, "robot.boot");
  EXPECT_EQ(line.runLengthMs, 500u);
  EXPECT_EQ(line.realtime, true);
  // Asserted and not just expected, because the next lines dereference the optional.
  ASSERT_TRUE(line.cpu.has_value());
  EXPECT_EQ(line.cpu->kind, host::kernel::CpuChoice::Kind::kFixed);
  EXPECT_EQ(line.cpu->cpu, 6);
  EXPECT_EQ(line.transport, host::Transport::kSocket);
  EXPECT_TRUE(line.counters);
  EXPECT_EQ(line.output, "o");
  EXPECT_EQ(line.scenario, scenario);
  EXPECT_EQ(line.model, "QBX-120");
  EXPECT_EQ(line.robotInKernel, false);

  // What the command line leaves out, the boot description keeps.
  host::kernel::BootDescription boot;
  // These two values are set so that keeping them can be seen. The scenario is also needed further
  // down: a description that names none would refuse the --scenario of `line`.
  boot.output = "boot-out";
  boot.scenario = "boot.scn";
  std::string error;
  CommandLine some;
  ASSERT_EQ(Parse({"b.boot", "--runlength", "7"}, &some), "");
  ASSERT_TRUE(host::kernel::ApplyCommandLine(some, &boot, &error)) << error;
  EXPECT_EQ(boot.output, "boot-out");
  EXPECT_EQ(boot.scenario, "boot.scn");
  EXPECT_EQ(boot.runLengthMs, 7u);
  EXPECT_TRUE(boot.robotInKernel);
  // The longest run, 24 h, is taken.
  CommandLine longest;
  // 24 * 60 * 60 * 1000 = 86400000; one more, 86400001, is refused in the table of mistakes.
  ASSERT_EQ(Parse({"b.boot", "--runlength", "86400000"}, &longest), "");
  EXPECT_EQ(longest.runLengthMs, 86400000u);
  // The full command line goes over the description that `some` has already changed, and now its
  // scenario, model and robot choice replace what was kept before.
  ASSERT_TRUE(host::kernel::ApplyCommandLine(line, &boot, &error)) << error;
  EXPECT_EQ(boot.scenario, scenario);
  EXPECT_EQ(boot.model, "QBX-120");
  EXPECT_FALSE(boot.robotInKernel);

  // Asking for help is complete without a boot file, where other words without one give "no boot
  // file".
  CommandLine help;
  EXPECT_EQ(Parse({"--help"}, &help), "");
  EXPECT_TRUE(help.help);
}

// A text quotes the value alike for "--runlength=-5" and "--runlength -5". The run length
// 1000000000000 does not fit 32 bits and has to be quoted whole, not wrapped. The word "--" is
// itself never the boot file, but a word after it can be.
TEST(CommandLine, EachMistakeNamesTheOptionAndTheValue) {
  struct Case {
    std::vector<std::string> words;
    const char* error;
  };
  // clang-format off
  const Case cases[] = {
      {{"--runlenght", "5", "b.boot"}, "--runlenght: unknown option"},
      {{"b.boot", "--runlength", "1s"}, "--runlength 1s: not a whole number of milliseconds"},
      {{"b.boot", "--runlength=-5"}, "--runlength -5: not a whole number of milliseconds"},
      {{"b.boot", "--runlength", "0"}, "--runlength 0: a run is at least 1 ms long"},
      {{"b.boot", "--runlength", "1000000000000"}, "--runlength 1000000000000: more than the longest run, 86400000 ms (24 h of virtual time)"},
      {{"b.boot", "--runlength", "86400001"}, "--runlength 86400001: more than the longest run, 86400000 ms (24 h of virtual time)"},
      {{"b.boot", "--cpu", "99"}, "--cpu 99: not one, all or an allowed CPU (0-3,6)"},
      {{"b.boot", "--cpu", "4"}, "--cpu 4: not one, all or an allowed CPU (0-3,6)"},
      {{"b.boot", "--cpu", "any"}, "--cpu any: not one, all or an allowed CPU (0-3,6)"},
      {{"b.boot", "--time", "slow"}, "--time slow: not fast or realtime"},
      {{"b.boot", "--transport", "udp"}, "--transport udp: not shm or socket"},
      {{"b.boot", "--robot", "inkernel"}, "--robot inkernel: not in-kernel or process"},
      {{"b.boot", "--model", "QBX-130"}, "--model QBX-130: not a robot model (QBX-110 or QBX-120)"},
      {{"b.boot", "--scenario", "/no/such.scn"}, "--scenario /no/such.scn: not a readable file"},
      {{"b.boot", "--scenario", "/"}, "--scenario /: not a readable file"},
      {{"b.boot", "--output"}, "--output: needs a value"},
      {{"b.boot", "--counters=on"}, "--counters: takes no value"},
      {{"-x", "b.boot"}, "-x: unknown option"},
      {{}, "no boot file"},
      {{"--time", "fast"}, "no boot file"},
      {{"a.boot", "b.boot"}, "one boot file only, got 'a.boot' and 'b.boot'"},
      {{"a.boot", "--", "b.boot"}, "one boot file only, got 'a.boot' and 'b.boot'"},
      {{""}, "an empty word where the boot file should be"},
      {{"--", ""}, "an empty word where the boot file should be"},
  };
  // clang-format on
  for (const Case& c : cases) {
    // The joined words name the failing row, as the rows have no names of their own.
    std::string words;
    for (const std::string& w : c.words) words += w + " ";
    SCOPED_TRACE(words);
    // A new CommandLine for each row keeps a boot file taken in one row from counting as the first
    // of two in the next.
    CommandLine line;
    EXPECT_EQ(Parse(c.words, &line), c.error);
  }
}

TEST(CommandLine, AScenarioNeedsABootDescriptionThatPlaysOne) {
  const std::string scenario = qbxtest::ScratchDirectory() + "/mine.scn";
  qbxtest::WriteFile(scenario, "");
  CommandLine line;
  // Parsing succeeds because the file is readable; only ApplyCommandLine sees that the description
  // has no scenario to replace.
  ASSERT_EQ(Parse({"b.boot", "--scenario", scenario}, &line), "");
  host::kernel::BootDescription boot;
  std::string error;
  EXPECT_FALSE(host::kernel::ApplyCommandLine(line, &boot, &error));
  EXPECT_EQ(error, "--scenario " + scenario + ": the boot description names no scenario");
}

TEST(CommandLine, CpusAreCheckedAgainstThoseAllowed) {
  EXPECT_EQ(host::kernel::CpuList({0, 1, 2, 3, 4, 5, 6, 7}), "0-7");
  // Neighbours join into a range, even just two of them: 0 stands alone, 2 and 3 become "2-3", 5
  // stands alone.
  EXPECT_EQ(host::kernel::CpuList({0, 2, 3, 5}), "0,2-3,5");
  EXPECT_EQ(host::kernel::CpuList({}), "none");
  std::string error;
  // kOne carries -1 for its CPU and passes, so the number is compared with the allowed ones only
  // for a fixed choice.
  EXPECT_TRUE(host::kernel::CheckCpu({host::kernel::CpuChoice::Kind::kOne, -1}, {3}, &error));
  EXPECT_TRUE(host::kernel::CheckCpu({host::kernel::CpuChoice::Kind::kFixed, 3}, {3}, &error));
  EXPECT_FALSE(host::kernel::CheckCpu({host::kernel::CpuChoice::Kind::kFixed, 2}, {3}, &error));
  EXPECT_EQ(error, "cpu 2: not one of the CPUs allowed (3)");
}

}  // namespace

namespace {

// One row: `root` and `connections` are what the description holds beforehand, `model` is the one
// asked for with --model, and the last two are what must be there afterwards. wantConnections is
// not read when wantRoot is nullptr.
struct ModelCase {
  const char* name;
  const char* root;
  const char* connections;
  const char* model;
  const char* wantRoot;  // nullptr: refused
  const char* wantConnections;
};

}  // namespace

// --model takes the model's own storage medium and connections in place of the shipped ones of the
// description's model; a description of its own (another root or connections) is refused, one
// without either only takes the model.
TEST(CommandLine, TheModelGoesWithItsStorageMedium) {
  // clang-format off
  const ModelCase cases[] = {
      {"SwitchedToTheQbx120", "cfg/../../flashcard", "cfg/../connect/robot-qbx110.conf", "QBX-120", "cfg/../../flashcard-qbx120", "cfg/../connect/robot-qbx120.conf"},
      {"SwitchedToTheQbx110", "/r/flashcard-qbx120/", "robot-qbx120.conf", "QBX-110", "/r/flashcard", "robot-qbx110.conf"},
      {"TheSameModel", "/mine", "/mine.conf", "QBX-110", "/mine", "/mine.conf"},
      {"NoMediumOrConnections", "", "", "QBX-120", "", ""},
      {"ARootOfItsOwn", "/mine", "robot-qbx110.conf", "QBX-120", nullptr, nullptr},
      {"ConnectionsOfTheirOwn", "/r/flashcard", "/mine.conf", "QBX-120", nullptr, nullptr},
  };
  // clang-format on
  for (const ModelCase& c : cases) {
    SCOPED_TRACE(c.name);
    host::kernel::BootDescription boot;
    // The description starts with the other model, so --model is a real switch: a row asking for
    // the QBX-120 starts from the QBX-110.
    boot.model = std::string(c.model) == "QBX-110" ? "QBX-120" : "QBX-110";
    // Without a switch, a root and connections of the description's own are kept; the same "/mine"
    // under another model is refused in ARootOfItsOwn.
    if (std::string(c.name) == "TheSameModel") boot.model = c.model;
    boot.root = c.root;
    boot.connections = c.connections;
    CommandLine line;
    ASSERT_EQ(Parse({"b.boot", "--model", c.model}, &line), "");
    std::string error;
    const bool applied = host::kernel::ApplyCommandLine(line, &boot, &error);
    if (c.wantRoot == nullptr) {
      EXPECT_FALSE(applied);
      // The two model names are fixed in this text, so a refused row has to ask for the QBX-120.
      EXPECT_EQ(error, std::string("--model QBX-120: the boot description is of the QBX-110, with "
                                   "the root ") +
                           c.root + " and the connections " + c.connections +
                           "; give a boot description of the QBX-120");
      // A refusal must not leave the model half switched.
      EXPECT_EQ(boot.model, "QBX-110");
      // The checks below would build strings from the null wantRoot.
      continue;
    }
    EXPECT_TRUE(applied) << error;
    EXPECT_EQ(boot.model, c.model);
    // Going to the QBX-120 adds "-qbx120" to "flashcard"; going back takes it off, along with a
    // closing slash: "/r/flashcard-qbx120/" becomes "/r/flashcard".
    EXPECT_EQ(boot.root, c.wantRoot);
    EXPECT_EQ(boot.connections, c.wantConnections);
  }
}
