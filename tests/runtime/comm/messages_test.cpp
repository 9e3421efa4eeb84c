/*
 * Pins the binary layout of the control, notify and ready messages by copying them into 32-bit
 * words, along with their byte sizes, the printed form of a service entry, and what a notify event
 * returns for an index. The expected words assume a little-endian machine.
 */
#include <gtest/gtest.h>

#include <cstring>
#include <sstream>
#include <vector>

#include "runtime/comm/events.h"
#include "runtime/comm/messages.h"
#include "runtime/comm/service_entry_print.h"
#include "tests/runtime/comm/comm_kernel.h"

namespace {

std::vector<uint32_t> Words(const void* p, size_t bytes) {
  std::vector<uint32_t> w(bytes / 4);
  std::memcpy(w.data(), p, bytes);
  return w;
}

// The 39 words are seven header words and 32 words of name, 156 bytes together.
TEST(Messages, ControlMessageGoldenWords) {
  OControlMessage m;
  m.command = objcommCMD_ADD;
  m.observer = {0x31, 5};
  m.skip = 1;
  m.minUnits = 2;
  m.maxUnits = 3;
  std::strcpy(m.name, "Move");
  std::vector<uint32_t> w = Words(&m, sizeof m);
  ASSERT_EQ(w.size(), 39u);
  EXPECT_EQ(std::vector<uint32_t>(w.begin(), w.begin() + 8),
            (std::vector<uint32_t>{12, 7, 0x31, 5, 1, 2, 3, 0x65766F4D}));  // "Move"
  // strcpy only writes the terminator into this word, so its other three bytes must be zero
  // already.
  EXPECT_EQ(w[8], 0u);
}

TEST(Messages, NotifyAndReadySizes) {
  qbxtest::CommKernel();
  ONotifyMessage notify;
  EXPECT_EQ(notify.GetSizeOfMessage(), 16u);
  RCRegion region(7, 48, nullptr, 100);
  // Sixteen header bytes and 13 items of 16 bytes make the 224 bytes expected below.
  for (int i = 0; i < 14; ++i) notify.Write(static_cast<ORegionHandle>(i + 1), region);
  EXPECT_EQ(notify.numOfData, 13);  // the 14th does not fit
  EXPECT_EQ(notify.GetSizeOfMessage(), 224u);
  EXPECT_EQ(Words(&notify.items[12], 16), (std::vector<uint32_t>{13, 7, 48, 100}));

  OReadyMessage ready;
  EXPECT_EQ(Words(&ready, 20), (std::vector<uint32_t>{261, 5, 0xFFFFFFFF, 0xFFFFFFFF, 0}));
  EXPECT_EQ(ready.GetSizeOfMessage(), 20u);
  OReadyMessageV10 readyV10;
  EXPECT_EQ(readyV10.returned[28].memID, -1);
  EXPECT_EQ(readyV10.returned[28].offset, 0xFFFFFFFFu);
}

TEST(Messages, OldNotifyTakesNineteenReferenceItems) {
  qbxtest::FakeKernel& kernel = qbxtest::CommKernel();
  ONotifyMessageV10 m;
  // Each reference item takes 12 bytes, so 19 of them fill 228, and 20 header bytes bring the
  // message to 248.
  for (int i = 0; i < 19; ++i) ASSERT_EQ(m.SetData({i + 1, 16u * i}), 0) << i;
  EXPECT_EQ(m.length, 228u);
  EXPECT_EQ(m.GetSizeOfMessage(), 248u);
  EXPECT_EQ(m.SetData({99, 0}), 20);
  EXPECT_EQ(m.GetNumberOfData(), 19u);
  EXPECT_EQ(kernel.console,
            "Error ! OSubject::ONotifyMessage::SetData()\n\tData size exceeded message size.\n");
  // The last item starts at byte 216 and holds tag 2, region 19 and offset 16 * 18 = 288.
  EXPECT_EQ(Words(m.area + 12 * 18, 12), (std::vector<uint32_t>{2, 19, 288}));
}

TEST(Messages, ServiceEntryPrintsLikeAPointer) {
  const struct {
    OServiceEntry entry;
    const char* text;
  } cases[] = {
      {{0x1a, 5}, "(OID:0x1a ,Sel:5)"},
      {{-1, -1}, "(OID:0xffffffff ,Sel:4294967295)"},
      {{0, 0}, "(OID:0 ,Sel:0)"},
  };
  // The OID prints in hex and the selector as unsigned decimal, so -1 becomes 4294967295; zero
  // gets no 0x prefix.
  for (const auto& c : cases) {
    std::ostringstream out;
    out << c.entry;
    EXPECT_EQ(out.str(), c.text);
  }
}

TEST(NotifyEvent, DataIsNullOutsideTheItemsAndForReleasedRegions) {
  qbxtest::CommKernel();
  char bytes[8] = "abc";
  auto* kept = new RCRegion(1, 0, bytes, 8);
  RCRegion released;  // count 0
  ONotifyEvent event(3);
  event.SetSender({1, 2}, objcommVERSION22, 2, 1);
  event.SetData(0, kept);
  event.SetData(1, &released);
  EXPECT_EQ(event.Data(0), bytes);
  EXPECT_EQ(event.RCData(0), kept);
  EXPECT_EQ(event.Data(1), nullptr);
  EXPECT_EQ(event.Data(2), nullptr);  // index equal to numOfData
  EXPECT_EQ(event.Data(-1), nullptr);
  void** all = event.Data();
  EXPECT_EQ(all[0], bytes);
  EXPECT_EQ(all[1], nullptr);
  kept->RemoveReference();
}

}  // namespace
