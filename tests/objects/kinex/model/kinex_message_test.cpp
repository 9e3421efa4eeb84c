/*
 * Pins down the byte image of a KinexMessage and what copying does to its names. The layout tests
 * copy a message into an array with BytesOf and read it back at fixed offsets, with WordAt
 * assembling the 32-bit words, so a moved or resized field shows up as a wrong value at a known
 * place. The copy tests start from RawSource, a message full of raw bytes, and check what
 * assignment and copy construction leave in the target. CopyKinexName is also tested alone on a
 * plain field.
 */
#include "objects/kinex/kinex_message.h"

#include <gtest/gtest.h>

#include <array>
#include <cstring>
#include <string>

namespace {

using Bytes = std::array<uint8_t, sizeof(KinexMessage)>;

// Copies the raw object bytes, pad included, so comparing two results also covers bytes that a
// comparison of the named fields would miss.
Bytes BytesOf(const KinexMessage& m) {
  Bytes bytes;
  std::memcpy(bytes.data(), static_cast<const void*>(&m), sizeof m);
  return bytes;
}

// Puts the byte at the lowest offset into the low bits: 44 33 22 11 gives 0x11223344. The bytes
// are widened before the shift, because a plain uint8_t is promoted to int and a shift by 24 could
// reach the sign bit. Reads four bytes, so offset may be at most sizeof(KinexMessage) - 4.
uint32_t WordAt(const Bytes& bytes, size_t offset) {
  return uint32_t(bytes[offset]) | uint32_t(bytes[offset + 1]) << 8 |
         uint32_t(bytes[offset + 2]) << 16 | uint32_t(bytes[offset + 3]) << 24;
}

TEST(KinexMessage, FreshMessageHoldsNeutralValuesAtTheirOffsets) {
  KinexMessage m;
  Bytes bytes = BytesOf(m);
  struct Word {
    size_t offset;
    uint32_t value;
  };
  // The six words from 120 to 140 are the three fromParam and three toParam entries. 0x80000000 is
  // the bit pattern of the smallest int32_t, which keeps a fresh entry distinct from one set to 0.
  const Word words[] = {{0, 0xFFFFFFFF},   {4, 0xFFFFFFFF},   {8, 0xFFFFFFFF},   {12, 0xFFFFFFFF},
                        {16, 0},           {120, 0x80000000}, {124, 0x80000000}, {128, 0x80000000},
                        {132, 0x80000000}, {136, 0x80000000}, {140, 0x80000000}, {176, 0}};
  for (const Word& w : words) {
    SCOPED_TRACE(w.offset);
    EXPECT_EQ(WordAt(bytes, w.offset), w.value);
  }
  // Three names of 33 bytes fill 20 to 118, and byte 119 is the pad that brings the params to
  // offset 120.
  for (size_t i = 20; i < 120; ++i) EXPECT_EQ(bytes[i], 0) << "name byte " << i;
  for (size_t i = 144; i < 176; ++i) EXPECT_EQ(bytes[i], 0) << "block byte " << i;
}

TEST(KinexMessage, FieldsLandAtTheWireOffsets) {
  KinexMessage m;
  m.engineEntry = {0x11223344, 0x55667788};
  m.type = StartMotionStart;
  m.commandID = 0x0A0B0C0D;
  m.bodyMask = LegsMask;
  std::strcpy(m.name, "oWalk");
  std::strcpy(m.fromPosture, "oStanding");
  std::strcpy(m.toPosture, "oSitting");
  // Last entry of one array and first of the next: 120 + 2 * 4 = 128, then 132.
  m.fromParam[2] = 7;
  m.toParam[0] = -2;
  // First and last block byte, 144 and 144 + 31 = 175, so reserved must begin at 176.
  m.customBlock[0] = 0xC1;
  m.customBlock[31] = 0xC2;
  m.reserved = 0x01020304;
  Bytes bytes = BytesOf(m);
  EXPECT_EQ(WordAt(bytes, 0), 0x11223344u);
  EXPECT_EQ(WordAt(bytes, 4), 0x55667788u);
  EXPECT_EQ(WordAt(bytes, 8), 0x02010001u);
  EXPECT_EQ(WordAt(bytes, 12), 0x0A0B0C0Du);
  EXPECT_EQ(WordAt(bytes, 16), 0x010u);
  EXPECT_EQ(std::string(reinterpret_cast<const char*>(&bytes[20])), "oWalk");
  EXPECT_EQ(std::string(reinterpret_cast<const char*>(&bytes[53])), "oStanding");
  EXPECT_EQ(std::string(reinterpret_cast<const char*>(&bytes[86])), "oSitting");
  EXPECT_EQ(WordAt(bytes, 128), 7u);
  EXPECT_EQ(WordAt(bytes, 132), 0xFFFFFFFEu);
  EXPECT_EQ(bytes[144], 0xC1);
  EXPECT_EQ(bytes[175], 0xC2);
  EXPECT_EQ(WordAt(bytes, 176), 0x01020304u);
}

// The numbers are written out, so renumbering a constant fails here. WholeBodyMask is the other
// three masks together: 0x100 | 0x010 | 0x001 = 0x111.
TEST(KinexMessage, TypeCodesAndMasks) {
  // clang-format off
  const std::pair<int32_t, uint32_t> codes[] = {
      {MoveInterrupt, 0x01010001},        {MoveAfter, 0x01010002},
      {MoveStartPosInterrupt, 0x01010003}, {MoveStartPos, 0x01010004},
      {MoveStop, 0x01010005},             {MoveEStop, 0x01010006},
      {ReportPostureReached, 0x01020001}, {FinishCommandComplete, 0x01030001},
      {FinishCommandIncomplete, 0x01030002}, {StartMotionStart, 0x02010001},
      {StartMotionStop, 0x02010002},      {StartMotionEStop, 0x02010003},
      {RegisterMotionEntry, 0x02020001},  {RegisterMotionLast, 0x02020002},
      {ReturnStatusComplete, 0x02030001}, {ReturnStatusIncomplete, 0x02030002},
      {CustomBlockType, 0x02000002},      {WholeBodyMask, 0x111},
      {HeadMask, 0x100},                  {LegsMask, 0x010},
      {TailMask, 0x001}};
  // clang-format on
  for (const auto& [code, expected] : codes) EXPECT_EQ(uint32_t(code), expected);
}

// Every name field is filled the same way, from a record's field or from any text: at most 32
// characters, the rest of the 33 bytes zeroed, also when the text lies inside the field itself.
TEST(KinexName, CopyKeepsAtMost32CharactersAndZeroesTheRest) {
  const std::string longest(32, 'a'), longer(40, 'b');
  const struct {
    const char* text;
    std::string kept;
  } cases[] = {{"", ""},
               {"oSitting", "oSitting"},
               {longest.c_str(), longest},
               {longer.c_str(), std::string(32, 'b')}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.text);
    char field[kKinexNameSize];
    // A non-zero fill makes a byte that the copy forgot to zero visible.
    std::memset(field, 'X', sizeof field);
    CopyKinexName(field, c.text);
    std::string expected = c.kept;
    // Padding to 33 bytes makes the comparison cover the whole field instead of stopping at the
    // first NUL.
    expected.resize(kKinexNameSize, '\0');
    EXPECT_EQ(std::string(field, sizeof field), expected);
  }
  char field[kKinexNameSize] = "oStanding";
  // Source and destination overlap, so zeroing the field before the text is read would lose the
  // text.
  CopyKinexName(field, field + 1);
  std::string expected = "Standing";
  expected.resize(kKinexNameSize, '\0');
  EXPECT_EQ(std::string(field, sizeof field), expected);
}

// A sender's record as it may lie in shared memory: unterminated names, stale bytes after a NUL,
// a set pad byte.
KinexMessage RawSource() {
  KinexMessage m;
  std::memset(static_cast<void*>(&m), 'A', sizeof m);
  std::memset(m.fromPosture, 'Z', sizeof m.fromPosture);
  // Nine bytes are the eight letters and their NUL; the 24 bytes behind them stay 'Z' as stale
  // data.
  std::memcpy(m.fromPosture, "oSitting", 9);
  m.pad = 0x5A;
  m.type = MoveAfter;
  m.commandID = 77;
  return m;
}

TEST(KinexMessage, AssignmentBoundsAndTerminatesNamesAndSkipsThePad) {
  KinexMessage source = RawSource();
  KinexMessage target;
  target = source;
  EXPECT_EQ(std::string(target.name, 32), std::string(32, 'A'));
  EXPECT_EQ(target.name[32], '\0');
  EXPECT_EQ(std::string(target.fromPosture), "oSitting");
  // "oSitting" fills indexes 0 to 7, so from 8 on a surviving 'Z' would show.
  for (size_t i = 8; i < kKinexNameSize; ++i) EXPECT_EQ(target.fromPosture[i], '\0');
  EXPECT_EQ(target.toPosture[32], '\0');
  EXPECT_EQ(target.pad, 0);
  EXPECT_EQ(target.type, MoveAfter);
  EXPECT_EQ(target.commandID, 77);
  EXPECT_EQ(target.engineEntry.oid, 0x41414141);
  EXPECT_EQ(target.fromParam[0], 0x41414141);
  EXPECT_EQ(target.toParam[2], 0x41414141);
  EXPECT_EQ(target.customBlock[31], 'A');
  EXPECT_EQ(target.reserved, 0x41414141);

  KinexMessage copy(source);  // NOLINT(performance-unnecessary-copy-initialization): tested
  // The copy constructor must give the same bytes as assignment to a fresh message, pad included.
  EXPECT_EQ(BytesOf(copy), BytesOf(target));
}

TEST(KinexMessage, SelfAssignmentChangesNothing) {
  KinexMessage m = RawSource();
  std::memset(m.name, 'Q', sizeof m.name);  // unterminated: a copy would cut it
  Bytes before = BytesOf(m);
  // Assigning through a reference keeps the compiler from warning about a plain m = m.
  KinexMessage& alias = m;
  m = alias;
  EXPECT_EQ(BytesOf(m), before);
}

}  // namespace
