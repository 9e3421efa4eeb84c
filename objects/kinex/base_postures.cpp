// Base postures: rows of one whole-body posture and the matching head, legs and tail postures, read
// once from the storage medium when registration completes.
#include <cstdio>
#include <cstring>

#include "objects/kinex/kinex.h"
#include "runtime/kernel/kernel_calls.h"
#include "runtime/libc/console_stream.h"
#include "services/libc/stdio.h"

namespace {

constexpr const char* kBasePosPath = "/FC/VELOR/MW/DATA/P/BASEPOS.CFG";
constexpr int kLineBufferSize = 128;  // a line is read with a limit of 127 characters

void PrintReadError(const char* detail) {
  ConsoleOut() << "Kinex::FReadBasePos ### error ###\n" << detail << "\n";
}

}  // namespace

bool Kinex::FReadBasePos() {
  basePosCount_ = 0;
  std::FILE* file = rtsys_fopen(kBasePosPath, "r");
  if (file == nullptr) {
    basePosCount_ = 1;
    for (auto& name : basePos_[0]) std::strcpy(name, "oStanding");
    return false;
  }
  void* buffer = nullptr;
  if (NewRegion(kLineBufferSize, &buffer) != oSUCCESS || buffer == nullptr) {
    PrintReadError("\tfail NewRegion");
    std::fclose(file);
    return false;
  }
  char* line = static_cast<char*>(buffer);
  bool result = true;
  for (int r = 0; r < kBaseRows; ++r) {
    if (std::fgets(line, kLineBufferSize, file) == nullptr) break;
    ++basePosCount_;  // counted before its names are examined
    const kinex::BaseRowScan scan = kinex::ScanBasePosRow(line, basePos_[r]);
    if (scan == kinex::BaseRowScan::kMissingName) {
      PrintReadError("\tno string of base posture");
      result = r > 0;
      break;
    }
    if (scan == kinex::BaseRowScan::kNameTooLong) {
      // A name that does not fit its field is refused with its whole row.
      --basePosCount_;
      PrintReadError("\ttoo long name of base posture");
      result = r > 0;
      break;
    }
  }
  std::fclose(file);
  (void)DeleteRegion(buffer);  // the rows are read: a buffer not given back costs memory only
  return result;
}

bool Kinex::InitializeBaseNode() {
  for (int r = 0; r < basePosCount_; ++r) {
    for (int c = 0; c < kinex::kBasePosColumns; ++c) {
      NodeID node;
      if (!network_[c]->FindPosture(basePos_[r][c], node)) {
        ConsoleOut() << "Kinex::InitializeBaseNode \n\terror: don't find basePos_[" << r << "]["
                     << c << "] = " << basePos_[r][c] << "\n";
        return false;
      }
      basePosNode_[r][c] = node;
    }
  }
  return true;
}
