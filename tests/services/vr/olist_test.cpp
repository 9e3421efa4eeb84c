/*
 * Checks a list with a fixed capacity of four: the status each operation returns, the order of
 * elements after erasing, and reads through iterators that refer to no element.
 */
#include "services/vr/olist.h"

#include <gtest/gtest.h>

#include <vector>

#include "tests/support/fake_kernel.h"

namespace {

using List = OList<int, 4>;

std::vector<int> Contents(List& list) {
  std::vector<int> out;
  for (auto it = list.Begin(); it != list.End(); ++it) out.push_back(*it);
  return out;
}

TEST(OList, FullEmptyAndEraseResults) {
  List list;
  EXPECT_EQ(list.PopFront(), 2);
  EXPECT_EQ(list.PopBack(), 2);
  EXPECT_EQ(list.__Erase__(0), 2);
  for (int v : {10, 20, 30, 40}) EXPECT_EQ(list.PushBack(v), 0);
  EXPECT_EQ(list.PushBack(50), 1);
  // A bad index on a filled list gives 3, whereas erasing from an empty list gives 2.
  EXPECT_EQ(list.__Erase__(-1), 3);

  auto it = list.Begin();
  ++it;  // 20, a middle slot
  EXPECT_EQ(list.Erase(it), 0);
  EXPECT_EQ(Contents(list), (std::vector<int>{10, 30, 40}));
  EXPECT_EQ(list.PopBack(), 0);   // 40
  EXPECT_EQ(list.PopFront(), 0);  // 10
  EXPECT_EQ(Contents(list), (std::vector<int>{30}));

  // Freed slots are reused: the list takes four elements again.
  for (int v : {1, 2, 3}) EXPECT_EQ(list.PushBack(v), 0);
  // One element survived and three were added, so the list is full again at four.
  EXPECT_EQ(list.PushBack(4), 1);
  EXPECT_EQ(Contents(list), (std::vector<int>{30, 1, 2, 3}));
}

TEST(OList, PastTheEndYieldsZeroAndListlessIteratorReportsFatal) {
  qbxtest::FakeKernel kernel;
  List list;
  (void)list.PushBack(7);
  // A write through the end iterator must not stick: the next read past the end still yields 0.
  auto end = list.End();
  *end = 99;
  EXPECT_EQ(*list.End(), 0);

  List::Iterator orphan;
  EXPECT_EQ(*orphan, 0);
  EXPECT_EQ(kernel.console,
            "### FATAL ERROR ### OList<T,MaxSize>::Iterator::operator*()\n"
            "### FATAL ERROR ### UNINITIALIZED ITERATOR IS REFERRED.\n"
            "### FATAL ERROR ### EXCEPTION ...\n");
}

}  // namespace
