/*
 * Appends items to the two notify formats: fixed 16-byte records in the newer one, 12-byte
 * references packed into a byte area in the 2.1 one.
 */
#include "runtime/comm/messages.h"

#include <cstring>

#include "runtime/comm/diag.h"
#include "runtime/shm/rc_region.h"
#include "runtime/status.h"

void ONotifyMessage::Write(ORegionHandle handle, const RCRegion& region) {
  if (numOfData >= objcommMAX_ITEMS) return;
  items[numOfData++] = ONotifyItem{handle, region.MemID(), region.Offset(), region.Size()};
}

OStatus ONotifyMessageV10::SetData(const OMemoryLocator& locator) {
  // True when fewer than 12 bytes are left: 19 items use 228 of the 236 bytes, and a twentieth
  // would need 240.
  if (length + 12 >= kAreaSize + 1) {
    qbx::Diag()
        << "Error ! OSubject::ONotifyMessage::SetData()\n\tData size exceeded message size.\n";
    return oMESSAGE_FULL;
  }
  int32_t words[3] = {kItemReference, locator.memID, static_cast<int32_t>(locator.offset)};
  std::memcpy(area + length, words, sizeof words);
  length += sizeof words;
  ++numOfData;
  return oSUCCESS;
}
