/*
 * Splits a line into names in a single pass, emptying the row first and copying a word only once
 * its length is known to fit.
 */
#include "objects/kinex/base_posture_row.h"

#include <cstring>

namespace kinex {
namespace {

// White space as the C library's scanning functions see it in the "C" locale.
bool IsSpace(char c) {
  return c == ' ' || c == '\t' || c == '\n' || c == '\v' || c == '\f' || c == '\r';
}

}  // namespace

BaseRowScan ScanBasePosRow(const char* line, char (&row)[kBasePosColumns][kBasePosNameSize]) {
  for (auto& name : row) name[0] = '\0';
  const char* p = line;
  for (int column = 0; column < kBasePosColumns; ++column) {
    while (IsSpace(*p)) ++p;
    const char* word = p;
    while (*p != '\0' && !IsSpace(*p)) ++p;
    size_t length = static_cast<size_t>(p - word);
    if (length == 0) return BaseRowScan::kMissingName;
    // A word of 32 characters fits; one of 33 also discards the names already copied from this
    // line.
    if (length > kBasePosNameSize - 1) {
      for (auto& name : row) name[0] = '\0';
      return BaseRowScan::kNameTooLong;
    }
    std::memcpy(row[column], word, length);
    row[column][length] = '\0';
  }
  return BaseRowScan::kComplete;
}

}  // namespace kinex
