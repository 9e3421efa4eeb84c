// Checking an archive, finding and reading its entries.
#include "services/archive/data_archive.h"

#include <gtest/gtest.h>

#include <cstddef>
#include <cstring>
#include <string>
#include <vector>

#include "tests/services/archive/archive_builder.h"
#include "tests/support/fake_kernel.h"

namespace {

using archivetest::BuildArchive;
using archivetest::IdOf;

std::vector<uint8_t> Bytes(const std::string& text) { return {text.begin(), text.end()}; }

TEST(DataArchiveVerify, MagicKindsAndSize) {
  std::vector<uint8_t> led = BuildArchive({{"LED", "EYES", Bytes("12345")}});
  ASSERT_EQ(led.size(), 64u + 144u + 5u);
  EXPECT_TRUE(ODataArchive::Verify(led.data(), led.size()));
  EXPECT_FALSE(ODataArchive::Verify(led.data(), led.size() + 1));
  EXPECT_FALSE(ODataArchive::Verify(led.data(), led.size() - 1));
  EXPECT_FALSE(ODataArchive::Verify(nullptr, 64));

  std::vector<uint8_t> empty = BuildArchive({});
  EXPECT_TRUE(ODataArchive::Verify(empty.data(), 64));

  // Every kind tag passes; anything else fails the archive.
  for (const char* kind : {"OSND", "OMTN", "WAVE", "MIDI", "LED", "SYN", "STT"}) {
    SCOPED_TRACE(kind);
    std::vector<uint8_t> block = BuildArchive({{"WAVE", "A", {}}, {kind, "B", Bytes("xy")}});
    EXPECT_TRUE(ODataArchive::Verify(block.data(), block.size()));
  }
  for (const char* kind : {"LEDS", "wave", "SNDX", ""}) {
    SCOPED_TRACE(kind);
    std::vector<uint8_t> block = BuildArchive({{"WAVE", "A", {}}, {kind, "B", Bytes("xy")}});
    EXPECT_FALSE(ODataArchive::Verify(block.data(), block.size()));
  }

  std::vector<uint8_t> wrong = led;
  wrong[3] = 'X';
  EXPECT_FALSE(ODataArchive::Verify(wrong.data(), wrong.size()));
}

TEST(DataArchiveVerify, NeverReadsPastTheGivenSize) {
  // Each block is exactly as long as the size given, so a read past it shows under the sanitizer.
  std::vector<uint8_t> head = BuildArchive({});
  EXPECT_FALSE(
      ODataArchive::Verify(std::vector<uint8_t>(head.begin(), head.begin() + 63).data(), 63));

  // A table of contents that claims more entries than the block holds.
  std::vector<uint8_t> block = BuildArchive({{"LED", "A", {}}});
  uint32_t many = 1000000;
  std::memcpy(block.data() + 8, &many, 4);
  EXPECT_FALSE(ODataArchive::Verify(block.data(), block.size()));
  std::vector<uint8_t> cut(block.begin(), block.begin() + 64 + 100);
  uint32_t one = 1;
  std::memcpy(cut.data() + 8, &one, 4);
  EXPECT_FALSE(ODataArchive::Verify(cut.data(), cut.size()));
}

// The readers hand out archive start + offset, so an entry whose data does not lie inside the block
// fails the archive even when the sizes add up.
TEST(DataArchiveVerify, EveryEntrysDataLiesInsideTheBlock) {
  std::vector<uint8_t> block =
      BuildArchive({{"LED", "A", Bytes("abcd")}, {"WAVE", "B", Bytes("xy")}});
  const size_t firstOffset = 64 + offsetof(ODataArchiveEntry, offset);
  const size_t secondOffset = firstOffset + sizeof(ODataArchiveEntry);
  const struct {
    size_t field;
    uint32_t offset;
    bool accepted;
    // clang-format off
  } cases[] = {
      {firstOffset, 64 + 288, true},          // as built
      {secondOffset, 64 + 288 + 4, true},     // as built: its last byte is the block's last
      {secondOffset, 64 + 288 + 5, false},    // one byte past the end
      {firstOffset, 100000, false},
      {firstOffset, 0xFFFFFFFFu, false},      // offset + size wraps 32 bits
      {firstOffset, 0, true},                 // inside, though over the table of contents
  };
  // clang-format on
  for (const auto& c : cases) {
    SCOPED_TRACE(c.offset);
    std::vector<uint8_t> changed = block;
    std::memcpy(changed.data() + c.field, &c.offset, 4);
    EXPECT_EQ(ODataArchive::Verify(changed.data(), changed.size()), c.accepted);
  }
}

TEST(DataArchiveVerify, SizeCountsTheEntrySizeWord) {
  std::vector<uint8_t> block = BuildArchive({{"SYN", "A", Bytes("abc")}, {"STT", "B", Bytes("d")}});
  uint32_t entrySize = 200;  // the archive then counts 2 * 56 bytes more than it holds
  std::memcpy(block.data() + 12, &entrySize, 4);
  EXPECT_FALSE(ODataArchive::Verify(block.data(), block.size()));
  block.resize(64 + 400 + 4);
  EXPECT_TRUE(ODataArchive::Verify(block.data(), block.size()));
  // A count smaller than the entries themselves: the entries do not fit in the size it gives.
  entrySize = 100;
  std::memcpy(block.data() + 12, &entrySize, 4);
  EXPECT_FALSE(ODataArchive::Verify(block.data(), 64 + 200 + 4));
}

class DataArchiveEntries : public ::testing::Test {
 protected:
  std::vector<uint8_t> block = BuildArchive({
      {"MIDI", "BARK", Bytes("midi-bark")},
      {"LED", "EYES", Bytes("led")},
      {"WAVE", "BARK", Bytes("wave-bark")},
      {"MIDI", "SONG", Bytes("song")},
      {"OMTN", "EYES", Bytes("motion")},
  });
  ODataArchiveID id = IdOf(block);
};

TEST_F(DataArchiveEntries, FindByNameAndKind) {
  EXPECT_EQ(ODataArchive::Find(id, "BARK"), 0);
  EXPECT_EQ(ODataArchive::Find(id, "EYES"), 1);
  EXPECT_EQ(ODataArchive::Find(id, "SONG"), 3);
  EXPECT_EQ(ODataArchive::Find(id, "BAR"), -1);
  EXPECT_EQ(ODataArchive::Find(id, "BARKS"), -1);

  struct Case {
    const char* kind;
    const char* name;
    int index;
  };
  // clang-format off
  const Case cases[] = {
      {"OSND", "BARK", 2},  // the wave recording, though the MIDI entry comes first
      {"OSND", "SONG", 3},  // no recording: the MIDI score
      {"OSND", "EYES", -1},
      {"MIDI", "BARK", 0},
      {"LED", "EYES", 1},
      {"OMTN", "EYES", 4},
      {"WAVE", "SONG", -1},
      {"SYN", "EYES", -1},
  };
  // clang-format on
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.kind) + " " + c.name);
    EXPECT_EQ(ODataArchive::Find(id, c.kind, c.name), c.index);
  }
}

TEST_F(DataArchiveEntries, SoundsPreferTheRecordingInEitherOrder) {
  std::vector<uint8_t> waveFirst = BuildArchive({{"WAVE", "BARK", {}}, {"MIDI", "BARK", {}}});
  EXPECT_EQ(ODataArchive::Find(IdOf(waveFirst), "OSND", "BARK"), 0);
  std::vector<uint8_t> midiFirst = BuildArchive({{"MIDI", "BARK", {}}, {"WAVE", "BARK", {}}});
  EXPECT_EQ(ODataArchive::Find(IdOf(midiFirst), "OSND", "BARK"), 1);
}

TEST_F(DataArchiveEntries, ANameFillingItsWholeFieldIsReadNoFurther) {
  std::string full(128, 'N');
  std::vector<uint8_t> unterminated = BuildArchive({{"LED", "A", {}}, {"LED", full, Bytes("x")}});
  // The field is followed by the entry's offset word, whose first byte is not zero.
  ASSERT_NE(unterminated[64 + 144 + 132], 0);
  ODataArchiveID uid = IdOf(unterminated);
  EXPECT_EQ(ODataArchive::Find(uid, full.c_str()), 1);
  EXPECT_EQ(ODataArchive::Find(uid, "LED", full.c_str()), 1);
  EXPECT_EQ(ODataArchive::Find(uid, full.substr(0, 127).c_str()), -1);
  EXPECT_EQ(ODataArchive::Find(uid, (full + "N").c_str()), -1);
}

TEST_F(DataArchiveEntries, ReadersOfOneEntry) {
  EXPECT_EQ(ODataArchive::GetNumFiles(id), 5);
  EXPECT_EQ(ODataArchive::GetMagic(id, 1), 0x0044454C);  // "LED\0" read as a little-endian word
  EXPECT_EQ(ODataArchive::GetMagic(id, 2), 0x45564157);  // "WAVE"
  EXPECT_EQ(ODataArchive::GetSize(id, 0), 9);
  EXPECT_EQ(ODataArchive::GetOffset(id, 0), 64 + 5 * 144);
  EXPECT_EQ(ODataArchive::GetOffset(id, 1), 64 + 5 * 144 + 9);
  EXPECT_STREQ(ODataArchive::GetName(id, 3), "SONG");
  EXPECT_EQ(ODataArchive::GetName(id, 3),
            reinterpret_cast<const char*>(block.data() + 64 + 3 * 144 + 4));
  EXPECT_EQ(ODataArchive::GetData(id, 4), block.data() + block.size() - 6);
  EXPECT_EQ(std::memcmp(ODataArchive::GetData(id, 4), "motion", 6), 0);

  for (int index : {-1, 5, 1 << 30}) {
    SCOPED_TRACE(index);
    EXPECT_EQ(ODataArchive::GetMagic(id, index), -1);
    EXPECT_EQ(ODataArchive::GetSize(id, index), -1);
    EXPECT_EQ(ODataArchive::GetOffset(id, index), -1);
    EXPECT_EQ(ODataArchive::GetName(id, index), nullptr);
    EXPECT_EQ(ODataArchive::GetData(id, index), nullptr);
    EXPECT_EQ(ODataArchive::SetData(id, index, "x"), 4);
  }
}

TEST_F(DataArchiveEntries, SetDataFillsOnlyTheEntrysBytes) {
  std::vector<uint8_t> before = block;
  EXPECT_EQ(ODataArchive::SetData(id, 1, "LEDXXXXX"), 0);
  EXPECT_EQ(std::memcmp(ODataArchive::GetData(id, 1), "LED", 3), 0);
  before[64 + 5 * 144 + 9] = 'L';
  before[64 + 5 * 144 + 10] = 'E';
  before[64 + 5 * 144 + 11] = 'D';
  EXPECT_EQ(block, before);
  EXPECT_EQ(ODataArchive::SetData(id, 1, nullptr), 4);
}

TEST_F(DataArchiveEntries, AWrongMagicOrNoEntriesAnswersEveryReader) {
  block[0] = 'X';
  EXPECT_EQ(ODataArchive::GetNumFiles(id), -1);
  EXPECT_EQ(ODataArchive::Find(id, "BARK"), -1);
  EXPECT_EQ(ODataArchive::Find(id, "OSND", "BARK"), -1);
  EXPECT_EQ(ODataArchive::GetMagic(id, 0), -1);
  EXPECT_EQ(ODataArchive::GetSize(id, 0), -1);
  EXPECT_EQ(ODataArchive::GetOffset(id, 0), -1);
  EXPECT_EQ(ODataArchive::GetName(id, 0), nullptr);
  EXPECT_EQ(ODataArchive::GetData(id, 0), nullptr);
  EXPECT_EQ(ODataArchive::SetData(id, 0, "x"), 4);
  EXPECT_EQ(ODataArchive::Save(id, "/FC/A.ODA"), 4);
  EXPECT_EQ(ODataArchive::GetNumFiles(0), -1);
  EXPECT_EQ(ODataArchive::Find(0, "BARK"), -1);
  EXPECT_EQ(ODataArchive::Save(0, "/FC/A.ODA"), 4);

  std::vector<uint8_t> empty = BuildArchive({});
  EXPECT_EQ(ODataArchive::GetNumFiles(IdOf(empty)), 0);
  EXPECT_EQ(ODataArchive::Find(IdOf(empty), ""), -1);
  EXPECT_EQ(ODataArchive::GetSize(IdOf(empty), 0), -1);
}

}  // namespace
