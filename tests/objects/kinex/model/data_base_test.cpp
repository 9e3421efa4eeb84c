/*
 * Checks how the motion database numbers, stores, finds and prints postures and motions.
 * Registering a motion also registers its end postures, start first, and the first registration of
 * a name fixes its number and its data. The tests build records with Motion() or field by field,
 * or start from Sample(), and compare whole databases before and after a call to show that nothing
 * changed. A failed lookup reports 0 and must leave its output alone, so outputs are preset with
 * marks such as "keep".
 */
#include "objects/kinex/model/data_base.h"

#include <gtest/gtest.h>

#include <cstring>
#include <sstream>
#include <string>
#include <type_traits>

namespace {

constexpr OServiceEntry kEngine{40, 7};
// Same value as an untouched parameter in a default ArcData, so passing kOpen leaves that slot as
// if never set.
constexpr int32_t kOpen = INT32_MIN;

ArcData Motion(const char* name, const char* from, const char* to, int32_t fromParam = kOpen,
               int32_t toParam = kOpen, OServiceEntry engine = kEngine) {
  const int32_t fromParams[3] = {fromParam, kOpen, kOpen};
  const int32_t toParams[3] = {toParam, kOpen, kOpen};
  return ArcData(name, from, to, fromParams, toParams, engine);
}

// "oNeutral", then a: oNeutral -> oSitting, b: oSitting -> oStanding.
DataBase Sample() {
  // Gives the postures 0, 1, 2 and the motions 0, 1. oSitting is the end of a and the start of b,
  // so it keeps a's value 2 and not b's 3.
  DataBase db;
  db.AddPosture(NodeData("oNeutral"));
  db.AddMotion(Motion("a", "oNeutral", "oSitting", 1, 2));
  db.AddMotion(Motion("b", "oSitting", "oStanding", 3, 4));
  return db;
}

TEST(DataBase, NumbersFollowFirstRegistration) {
  DataBase db;
  EXPECT_EQ(db.AddPosture(NodeData("oNeutral")), NodeID(0));
  EXPECT_EQ(db.AddMotion(Motion("a", "oNeutral", "oSitting")), Arc(0, NodeID(0), NodeID(1)));
  EXPECT_EQ(db.AddMotion(Motion("b", "oSitting", "oStanding")), Arc(1, NodeID(1), NodeID(2)));
  EXPECT_EQ(db.AddMotion(Motion("c", "oLying", "oKneeling")), Arc(2, NodeID(3), NodeID(4)));
  EXPECT_EQ(db.AddMotion(Motion("loop", "oKneeling", "oKneeling")), Arc(3, NodeID(4), NodeID(4)));
  EXPECT_EQ(db.AddPosture(NodeData("oSitting")), NodeID(1));
  EXPECT_EQ(db.PostureCount(), 5);
  EXPECT_EQ(db.MotionCount(), 4);

  const std::pair<const char*, uint32_t> postures[] = {
      {"oNeutral", 0}, {"oSitting", 1}, {"oStanding", 2}, {"oLying", 3}, {"oKneeling", 4}};
  for (const auto& [name, id] : postures) {
    SCOPED_TRACE(name);
    uint32_t got = 99;
    ModelName back = {};
    EXPECT_EQ(db.GetPostureID(name, got), 1);
    EXPECT_EQ(got, id);
    EXPECT_EQ(db.GetPostureName(id, back), 1);
    EXPECT_STREQ(back, name);
  }
  Arc arc;
  EXPECT_EQ(db.FindMotion("c", arc), 1);
  EXPECT_EQ(arc, Arc(2, NodeID(3), NodeID(4)));
}

// The records are plain copyable values: a motion filled field by field registers as one built
// with a constructor, and what the database hands back carries the same fields.
static_assert(std::is_trivially_copyable_v<NodeData> && std::is_trivially_copyable_v<ArcData>);

TEST(DataBase, RecordsFilledFieldByFieldRegisterByTheirFields) {
  ArcData motion;
  EXPECT_EQ(motion.id, kInvalidID);
  EXPECT_EQ(motion.engineEntry, (OServiceEntry{-1, -1}));
  EXPECT_EQ(motion.toParams[2], kOpen);
  CopyKinexName(motion.name, "sit");
  CopyKinexName(motion.from, "oNeutral");
  CopyKinexName(motion.to, "oSitting");
  motion.engineEntry = kEngine;
  motion.fromParams[0] = 11;
  motion.toParams[1] = 22;

  DataBase db;
  NodeData neutral;
  CopyKinexName(neutral.name, "oNeutral");
  neutral.params[2] = 7;
  // Registering oNeutral ahead of the motion is what keeps its parameters: the motion's
  // fromParams[0] = 11 arrives later and is dropped, so slot 0 still reads kOpen below.
  EXPECT_EQ(db.AddPosture(neutral), NodeID(0));
  EXPECT_EQ(db.AddMotion(motion), Arc(0, NodeID(0), NodeID(1)));

  ArcData stored;
  EXPECT_EQ(db.GetMotionData("sit", stored), 1);
  ArcData expected = motion;
  expected.id = 0;  // the database numbers what it stores
  EXPECT_EQ(stored, expected);
  int32_t params[3] = {};
  EXPECT_EQ(db.GetPostureParams("oNeutral", params), 1);
  EXPECT_EQ(params[2], 7);  // the posture registered first keeps its own parameters
  EXPECT_EQ(params[0], kOpen);
  EXPECT_EQ(db.GetPostureParams("oSitting", params), 1);
  EXPECT_EQ(params[1], 22);
}

TEST(DataBase, RegisteringAMotionAgainKeepsItsFirstData) {
  DataBase db = Sample();
  const DataBase before = db;
  // Name and postures match the stored a, so the known arc comes back, while the new parameters 50
  // and 60 and the engine {9, 9} are ignored.
  EXPECT_EQ(db.AddMotion(Motion("a", "oNeutral", "oSitting", 50, 60, {9, 9})),
            Arc(0, NodeID(0), NodeID(1)));
  EXPECT_EQ(db, before);
  int32_t params[3] = {};
  EXPECT_EQ(db.GetPostureParams("oSitting", params), 1);
  EXPECT_EQ(params[0], 2);  // the end posture of a keeps a's toParams for good
  EXPECT_EQ(params[1], kOpen);
  ArcData data;
  EXPECT_EQ(db.GetMotionData("a", data), 1);
  EXPECT_EQ(data.EngineEntry(), kEngine);
  EXPECT_EQ(data.FromParams()[0], 1);
}

TEST(DataBase, MotionRegisteredAgainWithOtherPosturesIsRefused) {
  // One differs in the end, one in the start, and one swaps both ends using only known postures,
  // so a refusal does not depend on an unknown posture name.
  const ArcData others[] = {Motion("a", "oNeutral", "oLying"), Motion("a", "oLying", "oSitting"),
                            Motion("b", "oStanding", "oSitting")};
  for (const ArcData& again : others) {
    SCOPED_TRACE(std::string(again.Name()) + " " + again.From() + " -> " + again.To());
    DataBase db = Sample();
    const DataBase before = db;
    EXPECT_EQ(db.AddMotion(again), Arc());
    EXPECT_EQ(db, before);  // not even the new posture is registered
    EXPECT_EQ(db.PostureExists("oLying"), 0);
  }
}

TEST(DataBase, NamesAreExactAndCutTo32Characters) {
  DataBase db;
  const std::string longName(40, 'x');
  db.AddMotion(Motion(longName.c_str(), "oNeutral", "oneutral"));
  const std::string cut(32, 'x');
  uint32_t id = 99;
  EXPECT_EQ(db.GetMotionID(cut.c_str(), id), 1);
  EXPECT_EQ(id, 0u);
  // The name has 34 characters, but the lookup cuts it to 32 before comparing; the one with 31
  // stays shorter and misses.
  EXPECT_EQ(db.GetMotionID((cut + "yy").c_str(), id), 1);  // cut the same way
  EXPECT_EQ(db.MotionExists(std::string(31, 'x').c_str()), 0);
  EXPECT_EQ(db.PostureExists("oNeutral"), 1);
  EXPECT_EQ(db.PostureExists("oneutral"), 1);
  EXPECT_EQ(db.PostureExists("ONEUTRAL"), 0);
  EXPECT_EQ(db.PostureCount(), 2);
  ModelName name = {};
  EXPECT_EQ(db.GetMotionName(0u, name), 1);
  EXPECT_EQ(std::string(name), cut);
}

TEST(DataBase, LookupsOfUnknownNumbersAndNamesLeaveOutputs) {
  const DataBase db = Sample();
  ModelName name = "keep";
  // Sample() holds postures 0 to 2 and motions 0 to 1, so 3 and 2 are the first numbers past the
  // end.
  EXPECT_EQ(db.GetPostureName(3u, name), 0);
  EXPECT_EQ(db.GetMotionName(2u, name), 0);
  EXPECT_EQ(db.GetPostureName(kInvalidID, name), 0);
  EXPECT_STREQ(name, "keep");
  NodeData posture("mark");
  db.GetPostureData(7u, posture);
  EXPECT_STREQ(posture.Name(), "mark");
  ArcData motion(5u);
  db.GetMotionData(7u, motion);
  EXPECT_EQ(motion.ID(), 5u);
  EXPECT_EQ(db.GetMotionData("zz", motion), 0);
  NodeID node(8);
  EXPECT_EQ(db.FindPosture("oFlying", node), 0);
  EXPECT_EQ(node, NodeID(8));
  Arc arc(8, NodeID(8), NodeID(8));
  EXPECT_EQ(db.FindMotion("zz", arc), 0);
  int32_t params[3] = {5, 5, 5};
  EXPECT_EQ(db.GetPostureParams("zz", params), 0);
  EXPECT_EQ(params[0], 5);
  EXPECT_EQ(db.PostureExists(2u), 1);
  EXPECT_EQ(db.PostureExists(NodeID(3)), 0);
  EXPECT_EQ(db.MotionExists(Arc(1, NodeID(5), NodeID(5))), 1);  // by number only
  EXPECT_EQ(db.MotionExists(Arc()), 0);
}

TEST(DataBase, PrintsPosturesThenMotionsInNameOrder) {
  const DataBase db = Sample();
  std::ostringstream os;
  db.Print(os);
  EXPECT_EQ(os.str(),
            "\toNeutral \n\toSitting \n\toStanding \n"
            "\ta oNeutral oSitting \n\tb oSitting oStanding \n");
  std::ostringstream named;
  // A NamedID built from one half leaves the other at its default: an empty name, or kInvalidID,
  // printed as 4294967295.
  NamedID(3u).Print(named);
  NamedID("oSitting").Print(named);
  EXPECT_EQ(named.str(), "\t3 : \n\t4294967295 : oSitting\n");
}

TEST(NodeTable, EntryCreatesADefaultRecordWithoutANumber) {
  NodeTable table;
  const int32_t params[3] = {1, 2, 3};
  EXPECT_EQ(table.Add("oNeutral", params), 0u);
  // Entry() on an unknown name inserts a record but uses up no number, so the size is 2 while the
  // next Add still gets 1.
  NodeData& entry = table.Entry("oGhost");
  EXPECT_EQ(entry.ID(), kInvalidID);
  EXPECT_STREQ(entry.Name(), "");
  EXPECT_EQ(table.Size(), 2);
  EXPECT_EQ(table.Contains("oGhost"), 1);
  EXPECT_EQ(table.Add("oSitting", params), 1u);  // numbering goes on from the last handed out
  // The reference is taken before Add and written after it, so the table must keep references
  // valid while it grows. Number 1 now belongs to both oGhost and oSitting; oGhost comes first,
  // and its empty name is the answer.
  entry.id = 1;                                  // renumbered by hand: found by the scan first
  ModelName name = {};
  EXPECT_EQ(table.GetName(1, name), 1);
  EXPECT_STREQ(name, "");
}

}  // namespace
