// The communication contract between a subject and an observer, as one table of cases that two
// backends play: the fake kernel (the runtime's OSubject and OObserver in one test process) and the
// real host kernel (comm_source and comm_sink booted as processes). Each case says what the source
// sends and how the sink asserts ready and keeps regions; each backend turns it into its own
// actions and reads back the same lines, so one expected outcome holds for both and the fake cannot
// drift from the kernel it stands for.
//
// The source (Src, OID 3) queues one unit per tick of 8 ms, each item a region holding the text
// "c<cycle>i<item>". The sink (Dst, OID 4) is connected by the service manager, asserts ready at
// Start and again after each notify unless the plan says otherwise. What is read back:
// - received: the sink's line per notify, "notify N: K items U units: TEXT...";
// - returned: the source's line per ready message it took, "after ready: observer 4 ready R holds
//   H" (R the observer's ready state, H how many regions the observer still holds);
// - places: the sink's line per notify, "places N:" and per item "new" for a place (region and
//   offset) no earlier notify carried, "again" for one the subject took back and used again;
// - dataStatuses: the source's line per refused SetData or NotifyObservers.
#pragma once

#include <gtest/gtest.h>

#include <ostream>
#include <string>
#include <vector>

namespace commcontract {

using Lines = std::vector<std::string>;

// What the source sends: `items` regions per cycle for `cycles` ticks; unitSize and buffer set
// the subject's notify unit size and buffer size when non-zero.
struct SourcePlan {
  int items = 1;
  int cycles = 6;
  int unitSize = 0;
  int buffer = 0;
};

// When the sink asserts ready and what it keeps: skip (the observer's skip), delay (re-assert that
// many ticks after a notify instead of at once), deassert (deassert after that notify and assert
// two ticks later), keep (keep that item of the first notify until the second), hold (keep every
// region of the notifies before that one and let them all go at it).
struct SinkPlan {
  int skip = 0;
  int delay = 0;
  int deassert = 0;
  int keep = -1;
  int hold = 0;
};

struct Observed {
  Lines received;
  Lines returned;
  Lines places;
  Lines dataStatuses;
};

struct Case {
  const char* name;  // a test name: letters and digits
  SourcePlan source;
  SinkPlan sink;
  Observed expected;
};

// The arguments of comm_source and comm_sink that play a plan.
inline std::string SourceArguments(const SourcePlan& p) {
  std::string a = "items:" + std::to_string(p.items) + " cycles:" + std::to_string(p.cycles);
  if (p.unitSize != 0) a += " unitsize:" + std::to_string(p.unitSize);
  if (p.buffer != 0) a += " buffer:" + std::to_string(p.buffer);
  return a;
}

inline std::string SinkArguments(const SinkPlan& p) {
  std::string a = "places skip:" + std::to_string(p.skip);
  if (p.delay != 0) a += " delay:" + std::to_string(p.delay);
  if (p.deassert != 0) a += " deassert:" + std::to_string(p.deassert);
  if (p.keep >= 0) a += " keep:" + std::to_string(p.keep);
  if (p.hold != 0) a += " hold:" + std::to_string(p.hold);
  return a;
}

inline std::string Ready(int ready, int holds) {
  return "after ready: observer 4 ready " + std::to_string(ready) + " holds " +
         std::to_string(holds);
}

// clang-format off
inline const std::vector<Case>& Cases() {
  static const std::vector<Case> cases = {
      // Connect, add, notify with data, read: every region comes back with the next ready (the
      // first, at Start, has nothing to return).
      {"Exchange", {1, 2}, {},
       {{"notify 1: 1 items 1 units: c1i0", "notify 2: 1 items 1 units: c2i0"},
        {Ready(1, 0), Ready(1, 0), Ready(1, 0)},
        {"places 1: new", "places 2: again"}, {}}},
      // Three regions per unit arrive in the order they were set.
      {"ItemsInOrder", {3, 2}, {},
       {{"notify 1: 3 items 1 units: c1i0 c1i1 c1i2", "notify 2: 3 items 1 units: c2i0 c2i1 c2i2"},
        {Ready(1, 0), Ready(1, 0), Ready(1, 0)},
        {"places 1: new new new", "places 2: again again again"}, {}}},
      // Nothing goes to an observer that has not re-asserted: the unit waiting is replaced by the
      // next (one unit at most), so cycles 2 and 4 never leave; the assert sends the waiting one
      // at once, and the observer holds that region until its next ready.
      {"NothingWithoutReady", {1, 6}, {0, 2},
       {{"notify 1: 1 items 1 units: c1i0", "notify 2: 1 items 1 units: c3i0",
         "notify 3: 1 items 1 units: c5i0", "notify 4: 1 items 1 units: c6i0"},
        {Ready(1, 0), Ready(0, 1), Ready(0, 1), Ready(0, 1), Ready(1, 0)},
        {"places 1: new", "places 2: new", "places 3: new", "places 4: again"}, {}}},
      // A deassert empties the buffer and stops queueing: cycles 2 and 3 are lost.
      {"DeassertDropsWhatWaits", {1, 6}, {0, 0, 1},
       {{"notify 1: 1 items 1 units: c1i0", "notify 2: 1 items 1 units: c4i0",
         "notify 3: 1 items 1 units: c5i0", "notify 4: 1 items 1 units: c6i0"},
        {Ready(1, 0), Ready(-1, 0), Ready(1, 0), Ready(1, 0), Ready(1, 0), Ready(1, 0)},
        {"places 1: new", "places 2: again", "places 3: again", "places 4: again"}, {}}},
      // Skip 1: every other cycle carries data, beginning with the second.
      {"SkipOne", {1, 6}, {1},
       {{"notify 1: 1 items 1 units: c2i0", "notify 2: 1 items 1 units: c4i0",
         "notify 3: 1 items 1 units: c6i0"},
        {Ready(1, 0), Ready(1, 0), Ready(1, 0), Ready(1, 0)},
        {"places 1: new", "places 2: again", "places 3: again"}, {}}},
      // A region the sink keeps is handed back only after the sink has let go of it, and its place
      // is not used again before.
      {"KeptRegionComesBackLater", {3, 3}, {0, 0, 0, 1},
       {{"notify 1: 3 items 1 units: c1i0 c1i1 c1i2", "notify 2: 3 items 1 units: c2i0 c2i1 c2i2",
         "notify 3: 3 items 1 units: c3i0 c3i1 c3i2"},
        {Ready(1, 0), Ready(1, 1), Ready(1, 0), Ready(1, 0)},
        {"places 1: new new new", "places 2: again again new",
         "places 3: again again again"}, {}}},
      // Fifteen regions let go at once: one ready hands back 13, the next the other two.
      {"ThirteenHandlesPerReady", {5, 5, 5}, {0, 0, 0, -1, 3},
       {{"notify 1: 5 items 1 units: c1i0 c1i1 c1i2 c1i3 c1i4",
         "notify 2: 5 items 1 units: c2i0 c2i1 c2i2 c2i3 c2i4",
         "notify 3: 5 items 1 units: c3i0 c3i1 c3i2 c3i3 c3i4",
         "notify 4: 5 items 1 units: c4i0 c4i1 c4i2 c4i3 c4i4",
         "notify 5: 5 items 1 units: c5i0 c5i1 c5i2 c5i3 c5i4"},
        {Ready(1, 0), Ready(1, 5), Ready(1, 10), Ready(1, 2), Ready(1, 0), Ready(1, 0)},
        {"places 1: new new new new new", "places 2: new new new new new",
         "places 3: new new new new new", "places 4: again again again again again",
         "places 5: again again again again again"}, {}}},
      // A buffer of three entries holds two items and the unit's end: the third item of a cycle
      // pushes out the first, and SetData says so.
      {"BufferTooSmall", {3, 2, 0, 3}, {0, 2},
       {{"notify 1: 2 items 1 units: c1i1 c1i2", "notify 2: 2 items 1 units: c2i1 c2i2"},
        {Ready(1, 0), Ready(0, 2), Ready(1, 0)},
        {"places 1: new new", "places 2: new new"},
        {"cycle 1 item 2: SetData 28", "cycle 2 item 2: SetData 28"}}},
  };
  return cases;
}
// clang-format on

inline void Check(const Case& c, const Observed& seen) {
  EXPECT_EQ(seen.received, c.expected.received);
  EXPECT_EQ(seen.returned, c.expected.returned);
  EXPECT_EQ(seen.places, c.expected.places);
  EXPECT_EQ(seen.dataStatuses, c.expected.dataStatuses);
}

// A case prints as its name in the test's messages.
inline void PrintTo(const Case& c, std::ostream* os) { *os << c.name; }

// The test name of a case, for INSTANTIATE_TEST_SUITE_P.
struct CaseName {
  std::string operator()(const ::testing::TestParamInfo<Case>& info) const {
    return info.param.name;
  }
};

}  // namespace commcontract
