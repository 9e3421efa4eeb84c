#include "host/client/colour_commands.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>

namespace host::client {
namespace {

scenario::Event Parse(const std::string& line) {
  scenario::ParseResult parsed = scenario::Parse(line + "\n");
  EXPECT_TRUE(parsed.ok()) << parsed.error;
  return parsed.ok() ? parsed.events.at(0) : scenario::Event();
}

constexpr OServiceEntry kRequester{0x1234, 14};

// Every command by name or number, the channel as written (Chromix judges its range), and the row
// in all 32 rows of the table; the reply goes to the requester given.
TEST(ColourCommands, CommandsChannelsAndRows) {
  const struct {
    const char* line;
    int32_t command;
    int32_t channel;
    uint32_t row;
  } cases[] = {
      {"colour command=set channel=0 row=0xC8B45A46", kCdtSetTable, 0, 0xC8B45A46u},
      {"colour command=learn channel=7 row=0xF0C86E5A", kCdtLearnTable, 7, 0xF0C86E5Au},
      {"colour command=reset channel=2", kCdtResetChannel, 2, 0},
      {"colour command=count channel=3", kCdtCountOnly, 3, 0},
      {"colour command=measure channel=3 row=5", kCdtMeasure, 3, 5},
      {"colour command=9 channel=-1", 9, -1, 0},
      {"colour command=0 channel=0x8 row=-1", kCdtSetTable, 8, 0xFFFFFFFFu},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.line);
    CdtCntrl command;
    std::memset(static_cast<void*>(&command), 0x5A, sizeof command);  // every byte must be written
    std::string error;
    ASSERT_TRUE(
        BuildColourCommand(Parse(std::string("at 0ms ") + c.line), kRequester, &command, &error))
        << error;
    EXPECT_EQ(command.requester.oid, kRequester.oid);
    EXPECT_EQ(command.requester.selector, kRequester.selector);
    EXPECT_EQ(command.command, c.command);
    EXPECT_EQ(command.channel, c.channel);
    for (uint32_t row : command.table) EXPECT_EQ(row, c.row);
  }
}

// Set and learn read the table, so a scenario must give its row; the other commands need none. An
// event that bypassed the reader is refused with the reason.
TEST(ColourCommands, SetAndLearnNeedARow) {
  EXPECT_EQ(CheckColourEvent(Parse("at 0ms colour command=set channel=0")),
            "verb 'colour' needs key 'row' for command set");
  EXPECT_EQ(CheckColourEvent(Parse("at 0ms colour command=learn channel=0")),
            "verb 'colour' needs key 'row' for command learn");
  EXPECT_EQ(CheckColourEvent(Parse("at 0ms colour command=reset channel=0")), "");
  EXPECT_EQ(CheckColourEvent(Parse("at 0ms colour command=0 channel=0")), "");

  CdtCntrl command{};
  std::string error;
  EXPECT_FALSE(BuildColourCommand(Parse("at 0ms colour command=set channel=0"), kRequester,
                                  &command, &error));
  EXPECT_EQ(error, "verb 'colour' needs key 'row' for command set");
  scenario::Event built;
  built.verb = "colour";
  built.args = {{"command", "reset"}, {"channel", "two"}};
  EXPECT_FALSE(BuildColourCommand(built, kRequester, &command, &error));
  EXPECT_EQ(error, "not a 32-bit number: two");
}

}  // namespace
}  // namespace host::client
