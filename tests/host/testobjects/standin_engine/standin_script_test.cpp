/*
 * Parses short scripts and checks the batches of motions that come out, or the one error that
 * stops the parse. A motion belongs to the batch opened before it and takes the script's frame
 * count and a complete result unless its own options say otherwise.
 */
#include "host/testobjects/standin_engine/standin_script.h"

#include <gtest/gtest.h>

namespace host::testobjects::standin_engine {
namespace {

TEST(StandInScript, BatchesMotionsFramesAndResults) {
  Script script;
  std::string error;
  ASSERT_TRUE(
      ParseScript("# legs\nmask 0x010\nframes 4\nbatch\n"
                  "motion NToStand oNeutral oStanding\n"
                  "motion StandToWalk oStanding oWalking frames=0 result=incomplete\n"
                  "batch\nmotion WalkToStand oWalking oStanding frames=12\n",
                  &script, &error))
      << error;
  EXPECT_EQ(script.mask, 0x010);
  ASSERT_EQ(script.batches.size(), 2u);
  ASSERT_EQ(script.batches[0].size(), 2u);
  const ScriptMotion& walk = script.batches[0][1];
  EXPECT_EQ(walk.name, "StandToWalk");
  EXPECT_EQ(walk.from, "oStanding");
  EXPECT_EQ(walk.to, "oWalking");
  EXPECT_EQ(walk.frames, 0);
  EXPECT_FALSE(walk.complete);
  // Takes the 4 of the frames directive, while frames=0 above overrides it: zero is a value of its
  // own, not a missing one.
  EXPECT_EQ(script.batches[0][0].frames, 4);
  EXPECT_TRUE(script.batches[0][0].complete);
  EXPECT_EQ(script.Find("WalkToStand")->frames, 12);
  EXPECT_EQ(script.Find("oFlying"), nullptr);
}

// Errors name the line, except for the empty batch, which is reported without one.
TEST(StandInScript, RefusesMalformedLines) {
  const struct {
    const char* text;
    const char* error;
  } cases[] = {
      {"motion A oNeutral oB\n", "line 1: motion before the first batch"},
      {"batch\nmotion A oNeutral\n", "line 2: motion needs NAME FROM TO"},
      {"batch\nmotion A x y frames=-1\n", "line 2: not a number: -1"},
      {"mask 0x1g\n", "line 1: not a number: 0x1g"},
      {"batch\nmotion A x y speed=3\n", "line 2: unknown option speed=3"},
      {"mask\n", "line 1: mask needs a value"},
      {"walk\n", "line 1: unknown directive walk"},
      {"batch\nbatch\nmotion A x y\n", "an empty batch"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.text);
    Script script;
    std::string error;
    EXPECT_FALSE(ParseScript(c.text, &script, &error));
    EXPECT_EQ(error, c.error);
    // The cases that had already opened a batch must not hand out a half-read script.
    EXPECT_TRUE(script.batches.empty());
  }
}

}  // namespace
}  // namespace host::testobjects::standin_engine
