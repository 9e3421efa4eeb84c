/*
 * Drives a CdtManager directly and checks its command statuses, table hand-over, colour learning
 * and measuring. Commands queue table work, ApplyPendingTable moves one queued table per call into
 * the shared table vector, and measuring comes after that, because a table counts as valid once it
 * has been applied. Pixels come from a synthetic CameraFrame, and replies and results are read
 * back from the manager's queues. Expected numbers are literals, so a change in rounding,
 * thresholds or status codes shows up here.
 */
#include "objects/chromix/cdt_manager.h"

#include <gtest/gtest.h>

#include <vector>

#include "services/vectors/vector_layout.h"
#include "tests/objects/chromix/camera_frame.h"
#include "tests/support/fake_kernel.h"

namespace {

using chromixtest::CameraFrame;

constexpr OServiceEntry kControlObserver{300, 21};

// Repeats one packed row over the whole table, so comparing the first and the last row shows
// whether a copy spans it.
CdtCntrl Command(int32_t code, int32_t channel, uint32_t row = 0x80808080u,
                 OServiceEntry requester = kControlObserver) {
  CdtCntrl c{};
  c.requester = requester;
  c.command = code;
  c.channel = channel;
  for (uint32_t& r : c.table) r = row;
  return c;
}

// Replies waiting for an observer, oldest first.
std::vector<int32_t> ReplyStatuses(const CdtManager& manager, OServiceEntry entry) {
  // Works on a copy, so the manager keeps its replies and a test can read them again. TakeReply
  // hands out the newest first, hence the insert at the front.
  CdtResultQueue queue = manager.ControlQueue();
  std::vector<int32_t> statuses;
  CdtResults r;
  while (queue.TakeReply(entry, &r)) statuses.insert(statuses.begin(), r.status);
  return statuses;
}

struct CdtManagerTest : ::testing::Test {
  CdtManagerTest() {
    // This is called on the class, not on an object: what it resets is shared by all managers and
    // would carry over from one test to the next.
    CdtManager::ResetCameraPrimitive();
    manager.CreateTableVector();
    manager.RegisterChannelObserver(kControlObserver, "Control", 1);
  }
  // Applies every queued table, one per frame.
  void ApplyAll(CameraFrame& frame) {
    // The call returns 1 for an applied table and 0 once none is pending. The views go in as bands
    // 0, 2, 1, not in numeric order.
    while (manager.ApplyPendingTable(frame.View(0), frame.View(2), frame.View(1)) == 1) {
    }
  }
  qbxtest::FakeKernel kernel;
  CdtManager manager;
};

// The steps share one manager, so their order matters. Channel 1 goes to state 0 with its first
// table, refuses a second table and learning with status 1, returns to state 1 on reset and
// reaches state 2 when learning is queued.
TEST_F(CdtManagerTest, CommandStatusesAndChannelStates) {
  struct Step {
    int32_t command, channel, status, state, mode;
    // clang-format off
  } steps[] = {
      {0, 8, 3, -1, -1},  {4, -1, 3, -1, -1}, {9, 8, 3, -1, -1},  // range is tested first
      {7, 0, 2, 1, 4},                                           // unknown command
      {0, 1, 0, 0, 4},    {0, 1, 1, 0, 4},    {2, 1, 1, 0, 4},    // busy until reset
      {1, 1, 0, 1, 4},    {2, 1, 0, 2, 4},                        // reset, then learn
      {3, 2, 0, 1, 3},    {4, 2, 0, 1, 4},
  };
  // clang-format on
  std::vector<int32_t> expected;
  for (const Step& s : steps) {
    manager.ExecuteCommand(Command(s.command, s.channel));
    expected.push_back(s.status);
    // Rows with -1 name a channel outside 0 to 7, which has no state or mode to read.
    if (s.state >= 0) {
      EXPECT_EQ(manager.State(s.channel), s.state) << "command " << s.command;
      EXPECT_EQ(manager.Mode(s.channel), s.mode) << "command " << s.command;
    }
  }
  EXPECT_EQ(ReplyStatuses(manager, kControlObserver), expected);
  // One from command 0 and one from command 2, both on channel 1. The refused commands queued
  // nothing, and the reset in between did not remove the first table.
  EXPECT_EQ(manager.PendingTables().size(), 2u);
  // A reply carries the requester and the command code, nothing else.
  CdtResultQueue queue = manager.ControlQueue();
  CdtResults newest;
  ASSERT_TRUE(queue.TakeReply(kControlObserver, &newest));
  EXPECT_EQ(newest.mode, 4);
  EXPECT_EQ(newest.frameNumber, 0);
  EXPECT_EQ(newest.pixelCount, 0);
}

TEST_F(CdtManagerTest, RepliesOnlyForConnectedControlObserversOfTheSender) {
  const OServiceEntry stranger{301, 21};
  manager.ExecuteCommand(Command(0, 0, 0x80808080u, stranger));
  manager.ExecuteCommand(Command(1, 0), /*replyAllowed=*/false);
  EXPECT_TRUE(ReplyStatuses(manager, stranger).empty());
  EXPECT_TRUE(ReplyStatuses(manager, kControlObserver).empty());
  // Both commands were executed: the set table queued, then the reset made the channel idle.
  EXPECT_EQ(manager.PendingTables().size(), 1u);
  EXPECT_EQ(manager.State(0), 1);
}

TEST(CdtManagerNoVector, TableCommandsAnswerSevenWithoutATableVector) {
  qbxtest::FakeKernel kernel;
  // Makes the creation of the shared region fail, which leaves the manager without a vector.
  // Commands 0 and 2 need one and answer 7 with the state unchanged; command 3 just sets a mode
  // and answers 0.
  kernel.newSharedStatus = 3;
  CdtManager manager;
  manager.CreateTableVector();
  manager.RegisterChannelObserver(kControlObserver, "Control", 7);
  manager.ExecuteCommand(Command(0, 3));
  manager.ExecuteCommand(Command(2, 3));
  manager.ExecuteCommand(Command(3, 3));
  EXPECT_EQ(ReplyStatuses(manager, kControlObserver), (std::vector<int32_t>{7, 7, 0}));
  EXPECT_EQ(manager.State(3), 1);
}

// The index is the channel number plus one, 9 for Control and 0 for an entry that is not
// registered. Names must match in full: Channel10 is not taken for Channel1. Codes 1 and 7
// connect, 5 is ignored.
TEST_F(CdtManagerTest, ObserverRegistry) {
  struct Case {
    const char* name;
    int command;
    int32_t index;
    // clang-format off
  } cases[] = {
      {"Channel0", 1, 1}, {"Channel7", 7, 8}, {"Control", 1, 9},
      {"Channel8", 1, 0}, {"Channel10", 1, 0}, {"Contro", 1, 0}, {"Channel3", 5, 0},
  };
  // clang-format on
  for (const Case& c : cases) {
    const OServiceEntry entry{400, 30};
    CdtManager m;
    m.RegisterChannelObserver(entry, c.name, c.command);
    EXPECT_EQ(m.ObserverIndex(entry), c.index) << c.name;
  }
}

// Two observers share channel 4. The disconnect of one is enough to invalidate the table, although
// the other stays registered.
TEST_F(CdtManagerTest, DisconnectOfAChannelObserverInvalidatesItsChannel) {
  CameraFrame frame(40, 31);
  const OServiceEntry first{400, 30}, second{401, 30};
  manager.RegisterChannelObserver(first, "Channel4", 1);
  manager.RegisterChannelObserver(second, "Channel4", 1);
  manager.ExecuteCommand(Command(0, 4));
  ApplyAll(frame);
  EXPECT_EQ(manager.TableValid(4), 1);
  manager.RegisterChannelObserver(second, "Channel4", 2);
  EXPECT_EQ(manager.TableValid(4), 0);
  EXPECT_EQ(manager.State(4), 0);  // the state stays: the next table needs a reset
  EXPECT_EQ(manager.ObserverIndex(second), 0);
  EXPECT_EQ(manager.ObserverIndex(first), 5);
}

TEST_F(CdtManagerTest, ATableReachesTheHardwareWithTheNextFrame) {
  CameraFrame frame(40, 31);
  manager.ExecuteCommand(Command(0, 5, 0x12345678u));
  manager.ExecuteCommand(Command(0, 6));
  manager.ExecuteCommand(Command(1, 6));  // reset before the frame
  const OFbkImage b0 = frame.View(0), b2 = frame.View(2), b1 = frame.View(1);
  EXPECT_EQ(manager.ApplyPendingTable(b0, b2, b1), 1);
  const auto* base = static_cast<const uint8_t*>(manager.TableVector());
  OCdtRecord record;
  std::memcpy(&record, base + vec::kHeaderSize, sizeof record);
  EXPECT_EQ(record.dataType, 21);
  EXPECT_EQ(record.channelMask, 1u << 5);
  EXPECT_EQ(record.rows[0], 0x12345678u);
  EXPECT_EQ(record.rows[31], 0x12345678u);
  EXPECT_EQ(vec::Header(base)->numItemsInUse, 1);
  EXPECT_EQ(manager.TableValid(5), 1);

  EXPECT_EQ(manager.ApplyPendingTable(b0, b2, b1), 1);
  std::memcpy(&record, base + vec::kHeaderSize, sizeof record);
  // The reset did not take channel 6's table out of the queue. It is still written, to the same
  // place in the vector, but the channel stays idle and the table is not marked valid.
  EXPECT_EQ(record.channelMask, 1u << 6);
  EXPECT_EQ(manager.TableValid(6), 0);
  EXPECT_EQ(manager.State(6), 1);
  EXPECT_EQ(manager.ApplyPendingTable(b0, b2, b1), 0);
}

TEST(CdtLearningRules, RangesMarginsAndSaturation) {
  // The samples sit on both sides of each switch: 103 and 104, 152 and 153, 176 and 177.
  struct Range {
    int v, lo, hi;
  } ranges[] = {{103, 0, 128},   {104, 80, 176},  {152, 80, 176}, {153, 128, 256},
                {176, 128, 256}, {177, 152, 256}, {255, 152, 256}};
  for (const Range& r : ranges) {
    int lo = -1, hi = -1;
    CdtManager::LearnRange(r.v, &lo, &hi);
    EXPECT_EQ(lo, r.lo) << r.v;
    EXPECT_EQ(hi, r.hi) << r.v;
  }
  // The margin is a fifth of the distance from 128, rounded down, but at least 16: at 128 the
  // distance is 0 and the result 16.
  EXPECT_EQ(CdtManager::LearnMargin(128), 16);
  EXPECT_EQ(CdtManager::LearnMargin(30), 19);   // 98 x 0.2 = 19.6
  EXPECT_EQ(CdtManager::LearnMargin(255), 25);  // 127 x 0.2 = 25.4
  EXPECT_EQ(CdtManager::Saturation(180, 60), 120);
  EXPECT_TRUE(CdtManager::IsSaturated(152, 152));
  EXPECT_FALSE(CdtManager::IsSaturated(151, 152));
  // The lower bound is exclusive, so 0 is outside even a range that starts at 0.
  EXPECT_FALSE(CdtManager::InRange(0, 0, 256));
  EXPECT_TRUE(CdtManager::InRange(255, 0, 256));
}

// The seed C8A05028 packs, high byte first, the upper and lower bound of band 1 (200, 160) and of
// band 2 (80, 40). The vivid pixel (200, 30) gets margins 16 and 19: 200 plus and minus 16 is D8
// and B8, 30 plus and minus 19 is 31 and 0B, giving D8B8310B. Without a candidate the seed's own
// bounds move out by 16, and FA plus 16 stops at FF.
TEST_F(CdtManagerTest, LearningFromTheImage) {
  struct Case {
    const char* what;
    uint32_t seed;
    uint8_t band1, band2;  // the whole image
    bool vivid;            // one vivid pixel (200, 30) at row 12, column 20
    uint32_t learned;
  } cases[] = {
      {"vivid pixel wins", 0xC8A05028u, 170, 60, true, 0xD8B8310Bu},
      {"first of equals wins", 0xC8A05028u, 170, 60, false, 0xBA9A4C2Cu},
      {"no candidate widens the seed", 0xC8A05028u, 100, 60, false, 0xD8906018u},
      {"widening clamps", 0xFAC80A05u, 100, 60, false, 0xFFB81A00u},
      {"grey seed searches everything", 0x80808080u, 129, 127, false, 0x91718F6Fu},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    CdtManager m;
    m.CreateTableVector();
    CameraFrame frame(40, 31);
    frame.FillBand(1, c.band1);
    frame.FillBand(2, c.band2);
    if (c.vivid) {
      frame.Band(1, 12, 20) = 200;
      frame.Band(2, 12, 20) = 30;
    }
    m.ExecuteCommand(Command(2, 0, c.seed));
    // Learning happens here, not in ExecuteCommand, which gets no image, so the frame must be
    // painted before this call.
    ASSERT_EQ(m.ApplyPendingTable(frame.View(0), frame.View(2), frame.View(1)), 1);
    const auto* base = static_cast<const uint8_t*>(m.TableVector());
    OCdtRecord record;
    std::memcpy(&record, base + vec::kHeaderSize, sizeof record);
    EXPECT_EQ(record.rows[0], c.learned);
    EXPECT_EQ(record.rows[31], c.learned);
    EXPECT_EQ(m.TableValid(0), 1);
  }
}

// With L and R the nearest sums below 5 on each side of the peak, the centre is L + R and the
// extent 2(R - L) - 1, both in half columns. L 4 and R 8 give 12 and 7. If a side has no such sum,
// the peak's neighbour stands in: peak 8 with L 4 takes R 9, giving 13 and 9.
TEST(CdtBlobExtent, PeakAndEdges) {
  struct Case {
    const char* what;
    std::vector<uint32_t> sums;
    int32_t centre, extent;
  } cases[] = {
      {"single column", {0, 0, 0, 0, 0, 0, 9, 0, 0, 0, 0, 0, 0}, 12, 3},
      {"nothing", {0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0}, 0, 0},
      {"outside the search band", {0, 0, 0, 50, 0, 0, 0, 0, 0, 50, 0, 0, 0}, 0, 0},
      {"first of equal peaks, edges below 5", {0, 0, 0, 0, 4, 9, 9, 6, 4, 9, 0, 0, 0}, 12, 7},
      {"no edge on the right", {0, 0, 0, 0, 0, 5, 5, 5, 7, 5, 5, 5, 5}, 13, 9},
      {"no edge on the left", {5, 5, 5, 5, 8, 5, 3, 0, 0, 0, 0, 0, 0}, 9, 5},
  };
  for (const Case& c : cases) {
    int32_t centre = -1, extent = -1;
    CdtManager::FindBlobExtent(c.sums.data(), static_cast<int>(c.sums.size()), &centre, &extent);
    EXPECT_EQ(centre, c.centre) << c.what;
    EXPECT_EQ(extent, c.extent) << c.what;
  }
}

TEST_F(CdtManagerTest, MeasuresEveryChannelOfAFrame) {
  CameraFrame frame(40, 31, 777);
  // Luminance 100 down to row 20 and 200 below; the centre pixel (row 15, column 20) reads
  // (100, 170, 60).
  for (int r = 0; r < 31; ++r) {
    for (int x = 0; x < 40; ++x) frame.Band(0, r, x) = r <= 20 ? 100 : 200;
  }
  frame.FillBand(1, 170);
  frame.FillBand(2, 60);
  frame.MarkBlob(2, 10, 12, 15, 19);
  // Each count is one byte: 15 belongs to channel 2, 2 to channel 1 and 3 to channel 5. The words
  // overwrite the start of the plane's last row, clear of the blob.
  frame.SetTag(0xABCD1234u, 3u << 8, (15u << 16) | (2u << 8));
  for (int channel : {0, 2, 5}) manager.ExecuteCommand(Command(0, channel));
  manager.ExecuteCommand(Command(3, 5));
  ApplyAll(frame);
  manager.MeasureChannels(777, 40, 31, 80, frame.Pixels(kFbkDetectionLayer),
                          frame.Pixels(kFbkColourLayer));

  // A count n is reported as 16n + 15, so 2 gives 47 and 15 gives 255, but a valid channel with
  // count 0 reports 0. Blob columns 15 to 19 have edges 14 and 20, hence centre 34 and width 11.
  // The ratio is 100 against six tenths of 200, 100 / 120, cut to 83.
  struct Expected {
    int32_t mode, status, pixelCount, centerX, centerY, width, height, ratio;
    // clang-format off
  } expected[8] = {
      {4, 5, 0, 0, 0, 0, 0, 0},          // valid, count 0: no measuring
      {4, 6, 47, 0, 0, 0, 0, 0},         // no table; count 2
      {4, 5, 255, 34, 22, 11, 7, 83},    // the blob; brightest below it 200, blob 100
      {4, 6, 15, 0, 0, 0, 0, 0},
      {4, 6, 15, 0, 0, 0, 0, 0},
      {3, 4, 63, 0, 0, 0, 0, 0},         // count only; count 3
      {4, 6, 15, 0, 0, 0, 0, 0},
      {4, 6, 15, 0, 0, 0, 0, 0},
  };
  // clang-format on
  for (int i = 0; i < 8; ++i) {
    SCOPED_TRACE(i);
    const CdtResults* r = manager.ChannelQueue(i).Newest();
    ASSERT_NE(r, nullptr);
    EXPECT_EQ(r->requester, (OServiceEntry{0, 0}));
    EXPECT_EQ(r->mode, expected[i].mode);
    EXPECT_EQ(r->status, expected[i].status);
    EXPECT_EQ(r->frameNumber, 777);
    // The low 16 bits of the tag are kept, the upper half is dropped.
    EXPECT_EQ(r->tagInfo, 0x1234);
    EXPECT_EQ(r->pixelCount, expected[i].pixelCount);
    EXPECT_EQ(r->centerX, expected[i].centerX);
    EXPECT_EQ(r->centerY, expected[i].centerY);
    EXPECT_EQ(r->width, expected[i].width);
    EXPECT_EQ(r->height, expected[i].height);
    EXPECT_EQ(r->ratio, expected[i].ratio);
    EXPECT_EQ(r->centreBand0, 100);
    EXPECT_EQ(r->centreBand2, 60);
    EXPECT_EQ(r->centreBand1, 170);
  }
}

TEST_F(CdtManagerTest, RatioIsFullWhenTheBlobIsAtLeastSixTenthsOfTheBrightestBelow) {
  struct Case {
    uint8_t blob, below;
    int32_t ratio;
  } cases[] = {{120, 200, 100}, {119, 200, 99}, {60, 200, 50}, {0, 0, 0}};
  for (const Case& c : cases) {
    CdtManager m;
    m.CreateTableVector();
    CameraFrame frame(40, 31);
    for (int r = 0; r < 31; ++r) {
      for (int x = 0; x < 40; ++x) frame.Band(0, r, x) = r <= 20 ? c.blob : c.below;
    }
    frame.MarkBlob(0, 10, 12, 15, 19);
    // The count of 4 is needed: a valid channel with count 0 is not measured, and its ratio would
    // stay 0.
    frame.SetTag(0, 0, 4);
    m.ExecuteCommand(Command(0, 0));
    m.ApplyPendingTable(frame.View(0), frame.View(2), frame.View(1));
    m.MeasureChannels(1, 40, 31, 80, frame.Pixels(kFbkDetectionLayer),
                      frame.Pixels(kFbkColourLayer));
    EXPECT_EQ(m.ChannelQueue(0).Newest()->ratio, c.ratio) << int(c.blob) << " " << int(c.below);
  }
}

// Pushing to a full queue drops an old result rather than refusing the new one, so a queue that
// nobody reads does not grow.
TEST(CdtResultQueueTest, ChannelQueueKeepsTwoNewest) {
  CdtResultQueue q;
  for (int32_t f = 1; f <= 4; ++f) {
    CdtResults r{};
    r.frameNumber = f;
    q.Push(r);
  }
  EXPECT_EQ(q.Size(), 2u);
  EXPECT_EQ(q.Newest()->frameNumber, 4);
}

}  // namespace
