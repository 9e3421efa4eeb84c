/*
 * Covers the path from a selector to a member function: scanning an entry table for the function,
 * then an entry that passes the raw message to an object and ends the invocation.
 */
#include <gtest/gtest.h>

#include "runtime/object/entry_glue.h"
#include "runtime/object/entry_table.h"
#include "runtime/startup/object_startup.h"
#include "tests/support/fake_kernel.h"

namespace {

void First(void*) {}
void Second(void*) {}
void Third(void*) {}

TEST(EntryTable, ScanFindsTheFirstEntryOfASelectorAndNeverTheTerminator) {
  const ObjectEntry table[] = {
      {5, &First}, {4, &Second}, {5, &Third}, {kEntryTableEnd, &ObjectStartup}};
  struct Case {
    int selector;
    ObjectEntryFunction expected;
  };
  // Selector 5 stands in two rows and must give the earlier one.
  const Case cases[] = {{5, &First}, {4, &Second}, {6, nullptr}, {-1, nullptr}, {0, nullptr}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.selector);
    EXPECT_EQ(ScanEntryTable(table, c.selector), c.expected);
  }
  EXPECT_EQ(CountEntryTable(table), 3);
}

struct Counter {
  void Take(void* message) { last = MessageWord(message, 1); }
  int32_t last = 0;
};
// A template argument of MethodEntry, so it needs static storage and cannot be local to the test.
Counter counter;

TEST(EntryGlue, MethodEntryHandsOverTheRawMessageAndEndsTheInvocation) {
  qbxtest::FakeKernel kernel;
  int32_t message[2] = {1, 42};
  MethodEntry<counter, &Counter::Take>(message);
  EXPECT_EQ(counter.last, 42);
  EXPECT_EQ(kernel.log, (std::vector<std::string>{"ExitInvocation"}));
}

}  // namespace
