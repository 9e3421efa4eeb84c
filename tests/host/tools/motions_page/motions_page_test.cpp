// The motions page's reading of the engines' registrations and what it concludes from them: the
// posture order, the chains that reach a posture, the loops Kinex repeats, the postures only an
// emergency stop leaves, and the check that every registered motion has its ending described.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "host/tools/motions_page/motion_endings.h"
#include "host/tools/motions_page/page.h"
#include "host/tools/motions_page/part_network.h"
#include "host/tools/motions_page/registrations.h"
#include "tests/support/system_boot.h"

namespace {

using host::motions_page::ParseRegistration;
using host::motions_page::PartNetwork;
using host::motions_page::Registration;

// The last field is true for entry=engine and false for an entry given as object and selector.
// Both types, 0x02020001 and 0x02020002, are accepted.
TEST(MotionsPageRegistrations, ReadsTheDriversLines) {
  Registration r;
  std::string why;
  ASSERT_TRUE(ParseRegistration(
      "register 0x02020002 NToFD oNeutral->oFallDown mask=0x00000111 from=-,-,- to=-,-,- "
      "entry=engine",
      &r, &why));
  EXPECT_EQ(r, (Registration{"NToFD", "oNeutral", "oFallDown", 0x111, true}));
  ASSERT_TRUE(ParseRegistration(
      "register 0x02020001 oWalking oWalking->oWalking mask=0x00000010 from=0,0,0 to=0,0,0 "
      "entry=00000007:10",
      &r, &why));
  EXPECT_EQ(r, (Registration{"oWalking", "oWalking", "oWalking", 0x010, false}));
}

// Each line breaks one rule, and the message shows which check caught it. An empty FROM fails like
// a missing arrow, the mask must be written in hexadecimal with 0x, and a surplus word at the end
// makes the whole line no registration.
TEST(MotionsPageRegistrations, RefusesWhatIsNoRegistration) {
  struct Case {
    const char* line;
    const char* why;
  };
  const std::string tail = " mask=0x00000010 from=-,-,- to=-,-,- entry=engine";
  const Case kCases[] = {
      {"result 0x02030001 NToSit oNeutral->oSitting mask=0x00000111 id=-1 to=0,0,0 frame=913",
       "not a registration line"},
      {"register 0x02030001 A oNeutral->oB mask=0x00000010 from=-,-,- to=-,-,- entry=engine",
       "type '0x02030001' is not a registration type"},
      {"register 0x02020001 A oNeutral-oB mask=0x00000010 from=-,-,- to=-,-,- entry=engine",
       "'oNeutral-oB' is not FROM->TO"},
      {"register 0x02020001 A ->oB mask=0x00000010 from=-,-,- to=-,-,- entry=engine",
       "'->oB' is not FROM->TO"},
      {"register 0x02020001 A oNeutral->oB mask=16 from=-,-,- to=-,-,- entry=engine",
       "'mask=16' is not mask=0x........"},
      {"register 0x02020001 A oNeutral->oB mask=0x00000010 from=-,-,- to=-,-,- engine=x",
       "from=, to= or entry= missing"},
      {"register 0x02020001 A oNeutral->oB mask=0x00000010 from=-,-,- to=-,-,- entry=engine more",
       "not a registration line"},
  };
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.line);
    Registration r;
    std::string why;
    EXPECT_FALSE(ParseRegistration(c.line, &r, &why));
    EXPECT_EQ(why, c.why);
  }
}

TEST(MotionsPageRegistrations, NamesTheFileAndLineOfABadLine) {
  const std::string path = qbxtest::ScratchDirectory() + "/registrations";
  // The first line is valid, so the error must count to 2; the second is a message of the driver
  // and not a registration.
  qbxtest::WriteFile(path,
                     "register 0x02020001 NToSit oNeutral->oSitting mask=0x00000111 from=-,-,- "
                     "to=558505,0,0 entry=engine\n"
                     "engine_driver: cannot read x.scn\n");
  std::vector<Registration> read;
  std::string error;
  EXPECT_FALSE(host::motions_page::ReadRegistrations(path, &read, &error));
  EXPECT_EQ(error, path + ":2: not a registration line");
  // A file that cannot be opened is reported by its path alone, without a line number.
  EXPECT_FALSE(host::motions_page::ReadRegistrations(path + ".none", &read, &error));
  EXPECT_EQ(error, path + ".none: cannot read");
}

// A small legs network: oNeutral -> oA -> oWalk (looping "oWalk" and a kick loop "oKick"), oA ->
// oEnd with nothing leaving oEnd, and oFar reached only through a longer chain.
std::vector<Registration> Fixture() {
  // The order matters: postures are listed as they first appear, and of two equally short chains
  // the earlier registration wins. Moving a row changes the expected results below.
  return {
      {"NToA", "oNeutral", "oA", 0x010, false},     {"AToWalk", "oA", "oWalk", 0x010, false},
      {"oWalk", "oWalk", "oWalk", 0x010, false},    {"oKick", "oWalk", "oWalk", 0x010, false},
      {"WalkToA", "oWalk", "oA", 0x010, false},     {"AToEnd", "oA", "oEnd", 0x010, false},
      {"WalkToFar", "oWalk", "oFar", 0x010, false}, {"EndToFar", "oEnd", "oFar", 0x010, false},
      {"HeadOnly", "oNeutral", "oH", 0x100, true},
  };
}

TEST(MotionsPagePartNetwork, PosturesLoopsAndChainsAsKinexSeesThem) {
  // The network takes the motions whose mask has its bit. HeadOnly has 0x100, so neither it nor oH
  // belongs to the legs.
  const PartNetwork legs(0x010, Fixture());
  EXPECT_EQ(legs.Postures(), (std::vector<std::string>{"oNeutral", "oA", "oWalk", "oEnd", "oFar"}));
  EXPECT_FALSE(legs.HasPosture("oH"));
  ASSERT_NE(legs.RepeatedLoop("oWalk"), nullptr);
  // Two loops stay at oWalk, oWalk and oKick; Kinex repeats the one registered first, which also
  // bears the posture's name.
  EXPECT_EQ(legs.RepeatedLoop("oWalk")->name, "oWalk");
  EXPECT_EQ(legs.RepeatedLoop("oA"), nullptr);

  // Fewest motions; between equal chains the one through the motion registered first.
  std::vector<const Registration*> path;
  ASSERT_TRUE(legs.PathFromStart("oFar", &path));
  ASSERT_EQ(path.size(), 3u);
  // NToA, AToEnd, EndToFar is just as short, but AToWalk is registered before AToEnd.
  EXPECT_EQ(path[0]->name + "," + path[1]->name + "," + path[2]->name, "NToA,AToWalk,WalkToFar");
  EXPECT_FALSE(legs.PathFromStart("oH", &path));
}

// Rows follow the order of the postures, and motions the order of registration. Loops are listed
// among the ways to leave, and a posture without a motion out gets the emergency stop text in
// place of a list.
TEST(MotionsPagePartNetwork, PostureTableSaysHowToLeaveEachPosture) {
  EXPECT_EQ(host::motions_page::PostureTable(PartNetwork(0x010, Fixture())),
            "| posture | reached from oNeutral by | leaves by |\n"
            "|---|---|---|\n"
            "| oNeutral | (the start) | NToA |\n"
            "| oA | NToA | AToWalk, AToEnd |\n"
            "| oWalk | NToA, AToWalk | oWalk, oKick, WalkToA, WalkToFar; Kinex repeats oWalk here "
            "while nothing else is queued |\n"
            "| oEnd | NToA, AToEnd | EndToFar |\n"
            "| oFar | NToA, AToWalk, WalkToFar | nothing: only an emergency stop (every network "
            "back at oNeutral) |\n");
}

// Models whose media hold the same rows share a table; each model's names that are no posture of
// its networks are named, so a medium that does not fit its model shows on the page.
TEST(MotionsPageBasePostures, RowsPerModelAndTheNamesThatDoNotResolve) {
  using host::motions_page::ModelRegistrations;
  // The mask 0x111 puts NToA in the head, legs and tail networks at once, while NToT is in the
  // tail network alone.
  const std::vector<Registration> withTail = {{"NToA", "oNeutral", "oA", 0x111, false},
                                              {"NToT", "oNeutral", "oT", 0x001, false}};
  // Without NToT the tail network has no posture oT, so a row that names it does not resolve for
  // this model.
  const std::vector<Registration> noTail = {withTail[0]};
  // The fields are in the order of the table's columns: whole body, head, legs, tail.
  const host::motions_page::BaseRow standing = {"oA", "oNeutral", "oNeutral", "oT"};
  const host::motions_page::BaseRow resting = {"oA", "oNeutral", "oNeutral", "oNeutral"};
  // Taken from a call with no models, so the tests below pin the tables and not the wording of the
  // introduction.
  const std::string intro = host::motions_page::BaseSection({});
  const std::string table = "| whole body | head | legs | tail |\n|---|---|---|---|\n";

  // The first two models hold equal rows and share one table. M-3 has no tail postures but
  // oNeutral, and its row asks for nothing else, so no warning follows.
  EXPECT_EQ(host::motions_page::BaseSection({{"M-1", withTail, "a/BASEPOS.CFG", {standing}},
                                             {"M-2", withTail, "a/BASEPOS.CFG", {standing}},
                                             {"M-3", noTail, "b/BASEPOS.CFG", {resting}}}),
            intro + "On M-1 and M-2 (a/BASEPOS.CFG):\n\n" + table +
                "| oA | oNeutral | oNeutral | oT |\n\nOn M-3 (b/BASEPOS.CFG):\n\n" + table +
                "| oA | oNeutral | oNeutral | oNeutral |\n\n");
  // The same path does not make a shared table: the rows differ, one against two. Both rows of M-3
  // name oT, and the warning counts them from 1.
  EXPECT_EQ(
      host::motions_page::BaseSection({{"M-1", withTail, "a/BASEPOS.CFG", {standing}},
                                       {"M-3", noTail, "a/BASEPOS.CFG", {standing, standing}}}),
      intro + "On M-1 (a/BASEPOS.CFG):\n\n" + table +
          "| oA | oNeutral | oNeutral | oT |\n\nOn M-3 (a/BASEPOS.CFG):\n\n" + table +
          "| oA | oNeutral | oNeutral | oT |\n| oA | oNeutral | oNeutral | oT |\n\n"
          "On a M-3 row 1's tail posture \"oT\" and row 2's tail posture \"oT\" are not a "
          "posture of its network:\nKinex says so at start, and that row takes no "
          "whole-body move after part moves.\n\n");
}

TEST(MotionsPageEndings, EveryRegisteredMotionAndNoOtherHasItsEnding) {
  // Built from the table of endings itself, so it matches by construction. Only name and mask are
  // taken from there; the postures oX and oY play no part in the comparison.
  std::vector<Registration> registered;
  for (const host::motions_page::MotionEnding& e : host::motions_page::MotionEndings())
    registered.push_back({e.name, "oX", "oY", e.mask, false});
  EXPECT_EQ(host::motions_page::EndingMismatches(registered), std::vector<std::string>{});

  registered.erase(registered.begin());  // POSTRA's first motion no longer registered
  // Registered twice but reported once, as several models may register the same motion.
  registered.push_back({"NToRun", "oNeutral", "oRunning", 0x010, false});
  registered.push_back({"NToRun", "oNeutral", "oRunning", 0x010, false});
  // Motions without an ending come first, then endings without a motion. The mask supplies the
  // part named in the message, such as legs for 0x010.
  EXPECT_EQ(host::motions_page::EndingMismatches(registered),
            (std::vector<std::string>{"legs motion 'NToRun' has no ending written",
                                      "whole body motion 'NToSleep' is not registered"}));
}

}  // namespace
