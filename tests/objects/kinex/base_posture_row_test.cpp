/*
 * Checks how one text line is split into four posture names of at most 32 characters, which result
 * code comes back, and what the row holds after a line that was refused.
 */
#include "objects/kinex/base_posture_row.h"

#include <gtest/gtest.h>

#include <string>

namespace kinex {
namespace {

struct RowCase {
  const char* label;
  const char* line;
  BaseRowScan result;
  // Expected after a failure as well: with a name missing, the names read so far stay and the rest
  // is empty, while a name that is too long empties all four columns.
  const char* names[kBasePosColumns];
};

// Defined before the lines built from them and at namespace scope, because the table keeps
// pointers into these strings.
const std::string k32(32, 'a');
const std::string k33(33, 'b');
const std::string kLine32 = "oSitting " + k32 + " oSitting oSitting\n";
const std::string kLine33 = "oSitting oSitting " + k33 + " oSitting\n";

TEST(ScanBasePosRow, TableOfLines) {
  // clang-format off
  const RowCase cases[] = {
      {"four names", "oStanding oStanding oStanding oStanding\n", BaseRowScan::kComplete,
       {"oStanding", "oStanding", "oStanding", "oStanding"}},
      {"tabs, carriage return, extra words", "\toSitting\t oStay  oStanding oStay more words\r\n",
       BaseRowScan::kComplete, {"oSitting", "oStay", "oStanding", "oStay"}},
      {"no line break at end of file", "a b c d", BaseRowScan::kComplete, {"a", "b", "c", "d"}},
      {"three names", "oSitting oStay oStanding\n", BaseRowScan::kMissingName,
       {"oSitting", "oStay", "oStanding", ""}},
      {"empty line", "\n", BaseRowScan::kMissingName, {"", "", "", ""}},
      {"name of 32 characters fits", kLine32.c_str(), BaseRowScan::kComplete,
       {"oSitting", k32.c_str(), "oSitting", "oSitting"}},
      {"name of 33 characters refused", kLine33.c_str(), BaseRowScan::kNameTooLong,
       {"", "", "", ""}},
  };
  // clang-format on
  for (const RowCase& c : cases) {
    SCOPED_TRACE(c.label);
    char row[kBasePosColumns][kBasePosNameSize];
    // Old text in the columns shows whether the scan clears those it does not fill.
    for (auto& name : row) std::string("stale").copy(name, 6);
    EXPECT_EQ(ScanBasePosRow(c.line, row), c.result);
    for (int column = 0; column < kBasePosColumns; ++column) {
      EXPECT_STREQ(row[column], c.names[column]) << "column " << column;
    }
  }
}

// A refused name must not reach past its 33-byte field into the next column or row.
TEST(ScanBasePosRow, LongNameWritesNothingPastItsField) {
  struct {
    char row[kBasePosColumns][kBasePosNameSize];
    char guard[8];
  } block;
  std::string("guard!!").copy(block.guard, 8);
  // std::string::copy writes no terminator.
  block.guard[7] = '\0';
  // The long name comes last, so writing past its field would run straight into guard.
  const std::string line = "a b c " + std::string(100, 'x');
  EXPECT_EQ(ScanBasePosRow(line.c_str(), block.row), BaseRowScan::kNameTooLong);
  EXPECT_STREQ(block.guard, "guard!!");
  EXPECT_STREQ(block.row[2], "");
}

}  // namespace
}  // namespace kinex
