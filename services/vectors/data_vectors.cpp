/*
 * Makes, initialises and deletes the shared regions that carry data vectors. Command, sensor-frame
 * and colour-table vectors are regions of this process, laid out here in full. Sound regions come
 * from the virtual robot but get their header and item infos here, while camera frames, primitive
 * maps and CPC trees are only attached and keep what the robot wrote. Deletion follows the maker:
 * the first three go straight to the kernel, the others through a robot control, so a vector must
 * go to the Delete of its own kind.
 */
#include "services/vectors/data_vectors.h"

#include <cstring>

#include "runtime/kernel/kernel_calls.h"
#include "runtime/shm/page_size.h"
#include "services/vectors/vector_data.h"
#include "services/velor/control_numbers.h"
#include "services/velor/report_failure.h"
#include "services/vr/virtual_robot_proxy.h"

namespace {

// Used both for making a region and for attaching one the robot made.
constexpr uint32_t kShareAccess = 2;
// A vector travels to the virtual robot and to any observer of the subject that carries it, so
// every object may attach it.
constexpr int32_t kAnyObject = 1;

// Failure paths end here, so a caller that overlooks the status finds id 0 and null, not stale
// values.
void Clear(MemoryRegionID* id, void** base) {
  *id = 0;
  *base = nullptr;
}

// Makes a region of this process and opens it to the other objects. A half-made region is given
// back, so a failure leaves nothing behind.
[[nodiscard]] OStatus MakeSharedRegion(uint32_t size, const char* place, MemoryRegionID* id,
                                       void** base) {
  // Results stay in locals until both kernel calls have succeeded; the caller's id and base are
  // not given a region that is about to be deleted.
  MemoryRegionID made = 0;
  void* address = nullptr;
  if (OStatus code = NewSharedMemoryRegion(size, kShareAccess, &made, &address); code != 0) {
    VELOR::ReportFailure(place, "NewSharedMemoryRegion() error", code);
    Clear(id, base);
    return oVECTOR_REGION_FAILED;
  }
  if (OStatus code = AllowToAttachMemoryRegion(made, kAnyObject, 0, 0); code != 0) {
    VELOR::ReportFailure(place, "AllowToAttachMemoryRegion() error", code);
    (void)DeleteSharedMemoryRegion(made);  // the failure reported is the allow's
    Clear(id, base);
    return oVECTOR_REGION_FAILED;
  }
  *id = made;
  *base = address;
  return oSUCCESS;
}

void WriteHeader(void* base, MemoryRegionID id, uint32_t size, int32_t type, uint32_t infoSize,
                 int32_t n) {
  // Writes the fields in place over whatever the region holds. SensorFrameView refuses a vector
  // whose infoOffset or infoSize differs from the expected sizes, so these must match the layout
  // that follows.
  VectorDataHeader* h = vec::Header(base);
  h->memoryRegionID = id;
  h->reserved1 = 0;
  h->offset = 0;
  // This is the size after rounding up to whole pages, so it can exceed what the items occupy.
  h->regionSize = size;
  h->type = type;
  h->infoOffset = vec::kHeaderSize;
  h->infoSize = infoSize;
  h->numItems = n;
  // Capacity and use are separate: numItems is fixed here, and no item counts as in use yet.
  h->numItemsInUse = 0;
  h->reserved9 = -1;
  for (int32_t& w : h->reserved10) w = 0;
}

void WriteItemInfos(void* base, int n, uint32_t frameSize, uint32_t dataSize) {
  for (int i = 0; i < n; ++i) {
    VectorItemInfo* info = vec::ItemInfo(base, i);
    info->dataType = 0;
    info->primitiveID = -1;
    info->frameNumber = -1;
    info->numFrames = 0;
    info->frameSize = frameSize;
    // Offsets count from the vector's base, not from the item info, so they hold at whatever
    // address a process maps the region. Data blocks start after the last info, one dataSize
    // apart: for command vectors, item 2 lies 256 bytes after item 0.
    info->dataOffset = vec::kHeaderSize + vec::kItemInfoSize * static_cast<uint32_t>(n) +
                       dataSize * static_cast<uint32_t>(i);
    info->dataSize = dataSize;
  }
}

[[nodiscard]] OStatus NewItemVector(int n, int32_t type, uint32_t unsized, uint32_t frameSize,
                                    uint32_t dataSize, const char* place, MemoryRegionID* id,
                                    void** base) {
  // Zero is accepted and gives a header without items; a negative count would wrap to a huge
  // unsigned size.
  if (n < 0) {
    Clear(id, base);
    return oINVALID_ARG;
  }
  uint32_t size = OMultipleOfPageSize(unsized);
  if (OStatus st = MakeSharedRegion(size, place, id, base)) return st;
  // The header needs the id that MakeSharedRegion has just stored, so the region has to exist
  // first.
  WriteHeader(*base, *id, size, type, vec::kItemInfoSize, n);
  WriteItemInfos(*base, n, frameSize, dataSize);
  return oSUCCESS;
}

// A region that the virtual robot makes: its id comes from a control, then it is attached here.
[[nodiscard]] OStatus AttachRobotRegion(int32_t command, const char* place, MemoryRegionID* id,
                                        void** base) {
  MemoryRegionID made = 0;
  // The robot's own status is passed on unchanged, whereas a failed attach below becomes
  // oVECTOR_REGION_FAILED.
  if (OStatus st = VELOR::VRInstance()->Control(command, nullptr, 0, &made, sizeof made)) {
    Clear(id, base);
    return st;
  }
  void* address = nullptr;
  if (OStatus code = AttachMemoryRegion(made, kShareAccess, &address); code != 0) {
    VELOR::ReportFailure(place, "AttachMemoryRegion() error", code);
    Clear(id, base);
    return oVECTOR_REGION_FAILED;
  }
  *id = made;
  *base = address;
  return oSUCCESS;
}

// The kernel's code appears only in the report; the caller gets the general oFAIL.
[[nodiscard]] OStatus DeleteOwnVector(MemoryRegionID id, const char* place) {
  if (OStatus code = DeleteSharedMemoryRegion(id); code != 0) {
    VELOR::ReportFailure(place, "DeleteSharedMemoryRegion() error", code);
    return oFAIL;
  }
  return oSUCCESS;
}

// Sends the id as the whole request and expects no answer data; a failure is returned without a
// report from here.
[[nodiscard]] OStatus ControlWithID(int32_t command, MemoryRegionID id) {
  return VELOR::VRInstance()->Control(command, &id, sizeof id, nullptr, 0);
}

}  // namespace

namespace VELOR {

OStatus NewCommandVectorData(int n, MemoryRegionID* id, void** base) {
  // The size is computed before NewItemVector checks n. For a negative n it is meaningless, but it
  // is dropped unused.
  return NewItemVector(n, vec::kTypeCommand, vec::CommandVectorSize(static_cast<uint32_t>(n)),
                       vec::kCommandFrameSize, vec::kCommandItemDataSize,
                       "VELOR::NewCommandVectorData()", id, base);
}

OStatus NewSensorFrameVectorData(int n, MemoryRegionID* id, void** base) {
  return NewItemVector(n, vec::kTypeSensorFrame,
                       vec::SensorFrameVectorSize(static_cast<uint32_t>(n)), vec::kSensorFrameSize,
                       vec::kSensorItemDataSize, "VELOR::NewSensorFrameVectorData()", id, base);
}

OStatus NewCdtVectorData(MemoryRegionID* id, void** base) {
  uint32_t size = OMultipleOfPageSize(vec::CdtVectorSize());
  if (OStatus st = MakeSharedRegion(size, "VELOR::NewCdtVectorData()", id, base)) return st;
  // The record count is fixed, and infoSize is that of a whole record because each record holds
  // its own rows; there are no data offsets to fill in.
  WriteHeader(*base, *id, size, vec::kTypeCdt, vec::kCdtRecordSize, vec::kCdtRecordCount);
  for (OCdtRecord& record : static_cast<OCdtVectorData*>(*base)->table) {
    record.dataType = 21;
    record.primitiveID = -1;
    record.channelMask = 0;
    // Gives every row a known unset value, so a table the caller fills only in part has no
    // leftover contents in its other rows.
    for (uint32_t& row : record.rows) row = vec::kCdtUnsetRow;
  }
  return oSUCCESS;
}

OStatus NewSoundVectorData(int n, uint32_t dataSize, MemoryRegionID* id, void** base) {
  if (n < 0) {
    Clear(id, base);
    return oINVALID_ARG;
  }
  // The padded size sets the spacing of the data blocks; the size asked for is kept in each item's
  // dataSize.
  uint32_t padded = vec::SoundPaddedSize(dataSize);
  uint32_t size = OMultipleOfPageSize(vec::SoundVectorSize(static_cast<uint32_t>(n), dataSize));
  OSoundVectorAnswer answer{0, 0};
  // The robot receives the page-rounded size and answers with the region id and a second word. Its
  // status is not passed on: a failure becomes oVECTOR_REGION_FAILED.
  if (VRInstance()->Control(velor::kNewSoundVector, &size, sizeof size, &answer, sizeof answer)) {
    Clear(id, base);
    return oVECTOR_REGION_FAILED;
  }
  void* address = nullptr;
  if (OStatus code = AttachMemoryRegion(answer.memoryRegionID, kShareAccess, &address); code) {
    ReportFailure("VELOR::NewSoundVectorData()", "AttachMemoryRegion() error", code);
    Clear(id, base);
    return oVECTOR_REGION_FAILED;
  }
  *id = answer.memoryRegionID;
  *base = address;
  WriteHeader(address, *id, size, vec::kTypeSound, vec::kSoundItemInfoSize, n);
  // Must follow WriteHeader, which sets reserved1 to 0 and would wipe the robot's word.
  vec::Header(address)->reserved1 = answer.word1;
  auto* vector = static_cast<OSoundVectorData*>(address);
  for (int i = 0; i < n; ++i) {
    OSoundItemInfo& info = *vector->GetInfo(i);
    info.dataType = 16;
    info.primitiveID = -1;
    info.reserved2 = -1;
    info.paddedSize = padded;
    // With two items the infos take 128 bytes, so the first block starts at 192 + 128 = 320 and
    // the second at 320 + padded.
    info.dataOffset = vec::kHeaderSize + vec::kSoundItemInfoSize * static_cast<uint32_t>(n) +
                      padded * static_cast<uint32_t>(i);
    info.dataSize = dataSize;
    info.dataSize2 = dataSize;
    info.field[0] = 1;
    info.field[1] = 1;
    info.field[2] = 8000;
    info.field[3] = 8;
    info.reserved9 = 0;
  }
  return oSUCCESS;
}

// Takes no count or size, as the robot decides the layout; readers find the layer records already
// in place.
OStatus NewFbkImageVectorData(MemoryRegionID* id, void** base) {
  return AttachRobotRegion(velor::kNewFbkImageVector, "VELOR::NewFbkImageVectorData()", id, base);
}

OStatus NewPrimitiveMapData(MemoryRegionID* id, void** base) {
  return AttachRobotRegion(velor::kNewPrimitiveMap, "VELOR::NewPrimitiveMapData()", id, base);
}

OStatus NewCPCTreeData(MemoryRegionID* id, void** base) {
  return AttachRobotRegion(velor::kNewCPCTree, "VELOR::NewCPCTreeData()", id, base);
}

OStatus DeleteCommandVectorData(MemoryRegionID id) {
  return DeleteOwnVector(id, "VELOR::DeleteCommandVectorData()");
}

OStatus DeleteSensorFrameVectorData(MemoryRegionID id) {
  return DeleteOwnVector(id, "VELOR::DeleteSensorFrameVectorData()");
}

OStatus DeleteCdtVectorData(MemoryRegionID id) {
  return DeleteOwnVector(id, "VELOR::DeleteCdtVectorData()");
}

OStatus DeleteSoundVectorData(MemoryRegionID id) {
  // The request has the same two-word form as the answer to the making control, here with the
  // second word 0.
  OSoundVectorAnswer request{id, 0};
  return VRInstance()->Control(velor::kDeleteSoundVector, &request, sizeof request, nullptr, 0);
}

OStatus DeleteFbkImageVectorData(MemoryRegionID id) {
  return ControlWithID(velor::kDeleteFbkImageVector, id);
}

OStatus DeletePrimitiveMapData(MemoryRegionID id) {
  return ControlWithID(velor::kDeletePrimitiveMap, id);
}

OStatus DeleteCPCTreeData(MemoryRegionID id) { return ControlWithID(velor::kDeleteCPCTree, id); }

}  // namespace VELOR
