/*
 * Pins the robot models' tables: which item number and id each listed primitive has in the two
 * designs, looked up by locator or by item. The numbers are written out because they differ
 * between designs, so code must ask the model of its own design. A second test walks one model's
 * primitives to show that ids do not collide.
 */
#include "host/robot/robot_model.h"

#include <gtest/gtest.h>

#include <set>

namespace {

using host::robot::Kind;

TEST(RobotModel, ItemsWhereTheObjectsReadThem) {
  struct Case {
    const char* design;
    const char* locator;
    Kind kind;
    int item;
  };
  // Items do not simply follow the chain: on the QBX-110 j3 of r1 is item 2 but j4 is item 6. The
  // leg joints listed for the QBX-120 sit one lower than on the QBX-110, as r4's first joint does
  // at 15 against 16.
  const Case cases[] = {
      {"QBX-110", "PRM:/r1/c1-Joint2:j1", Kind::Joint, 0},
      {"QBX-110", "PRM:/r1/c1/c2/c3-Joint2:j3", Kind::Joint, 2},
      {"QBX-110", "PRM:/r1/c1/c2/c3/c4-Joint2:j4", Kind::Joint, 6},
      {"QBX-110", "PRM:/r4/c1-Joint2:j1", Kind::Joint, 16},
      {"QBX-110", "PRM:/r2/c1/c2-Joint2:j2", Kind::Joint, 9},
      {"QBX-110", "PRM:/r5/c1/c2/c3-Joint2:j3", Kind::Joint, 22},
      {"QBX-110", "PRM:/r3/c1-Joint2:j1", Kind::Joint, 12},
      {"QBX-110", "PRM:/r6/c1-Joint2:j1", Kind::Joint, 24},
      {"QBX-110", "PRM:/r6/c2-Joint2:j2", Kind::Joint, 25},
      {"QBX-120", "PRM:/r4/c1-Joint2:j1", Kind::Joint, 15},
      {"QBX-120", "PRM:/r2/c1-Joint2:j1", Kind::Joint, 7},
      {"QBX-120", "PRM:/r5/c1/c2/c3-Joint2:j3", Kind::Joint, 21},
      {"QBX-120", "PRM:/r3/c1/c2-Joint2:j2", Kind::Joint, 12},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.design) + " " + c.locator);
    const host::robot::Model* m = host::robot::ModelByDesign(c.design);
    ASSERT_NE(m, nullptr);
    const host::robot::Primitive* p = m->ByLocator(c.locator);
    ASSERT_NE(p, nullptr);
    EXPECT_EQ(p->kind, c.kind);
    EXPECT_EQ(p->item, c.item);
  }
  struct Items {
    const char* design;
    int paws[4];
    int distance;
  };
  // Paws are listed by leg index, and each comes right after its leg's three joints: on the
  // QBX-110 r4 starts at 16 and its paw is 19, so leg 0 is r4, then r2, r5 and r3.
  for (Items c : {Items{"QBX-110", {19, 11, 23, 15}, 5}, Items{"QBX-120", {18, 10, 22, 14}, 3}}) {
    const host::robot::Model* m = host::robot::ModelByDesign(c.design);
    for (int leg = 0; leg < 4; ++leg) {
      EXPECT_EQ(m->ByItem(c.paws[leg])->kind, Kind::Paw);
      EXPECT_EQ(m->ByItem(c.paws[leg])->axis, leg);
    }
    EXPECT_EQ(m->ByItem(c.distance)->kind, Kind::Distance);
    // The acceleration items stay at 28 to 30 in both designs and close the table of 31.
    for (int axis = 0; axis < 3; ++axis) EXPECT_EQ(m->ByItem(28 + axis)->kind, Kind::Acceleration);
    EXPECT_EQ(m->sensorItems, 31);
  }
}

TEST(RobotModel, IdsAreFixedNonZeroAndDistinct) {
  const host::robot::Model* a = host::robot::ModelByDesign("QBX-110");
  const host::robot::Model* b = host::robot::ModelByDesign("QBX-120");
  EXPECT_EQ(host::robot::ModelByDesign("QBX-130"), nullptr);
  std::set<int32_t> ids;
  int joints = 0;
  for (const auto& p : a->primitives) {
    EXPECT_NE(p.id, 0);
    // insert reports false for an id already present, which names the second holder's locator.
    EXPECT_TRUE(ids.insert(p.id).second) << p.locator;
    joints += p.kind == Kind::Joint;
  }
  // Four joints on r1, three on each of the four legs and two on r6 make 18.
  EXPECT_EQ(joints, 18);
  // These ids are 0x1000 plus the item, 16 and 15 here, so one locator has different ids in the
  // two designs.
  EXPECT_EQ(a->ByLocator("PRM:/r4/c1-Joint2:j1")->id, 0x1010);
  EXPECT_EQ(b->ByLocator("PRM:/r4/c1-Joint2:j1")->id, 0x100F);
  EXPECT_EQ(b->ByLocator("PRM:/r6/c1-Joint2:j1"), nullptr);  // no tail on a QBX-120
  EXPECT_EQ(a->ByLocator(""), nullptr);
  EXPECT_EQ(a->ByLocator("PRM:/r1/c1/c2/c3/i1-FbkImageSensor:F1")->id, 0x2001);
}

}  // namespace
