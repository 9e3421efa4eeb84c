// Layouts of the data vectors: shared-memory regions that carry batches of per-primitive data
// between objects and the virtual robot. One definition, used by the objects that make and read
// vectors and by the simulated robot.
//
// Every vector starts with a 192-byte header, then a table of item infos at offset 192, then the
// items' data. All words are 32-bit little-endian; offsets are from the vector's base.
#pragma once

#include <atomic>
#include <cstddef>
#include <cstdint>
#include <cstring>

namespace vec {

inline constexpr int32_t kTypeCommand = 1024;
inline constexpr int32_t kTypeSensorFrame = 1025;
inline constexpr int32_t kTypeSound = 1026;
inline constexpr int32_t kTypeCdt = 1028;

inline constexpr uint32_t kHeaderSize = 192;
inline constexpr uint32_t kItemInfoSize = 32;
inline constexpr uint32_t kCommandFrameSize = 8;
inline constexpr uint32_t kCommandItemDataSize = 128;  // 16 frames of 8 bytes
inline constexpr uint32_t kSensorFrameSize = 16;
inline constexpr uint32_t kSensorItemDataSize = 256;  // 16 frames of 16 bytes
inline constexpr uint32_t kCdtRecordCount = 8;
inline constexpr uint32_t kCdtRecordSize = 144;
inline constexpr uint32_t kCdtRows = 32;
inline constexpr uint32_t kCdtUnsetRow = 0x80808080u;
inline constexpr uint32_t kSoundItemInfoSize = 64;
inline constexpr int32_t kCommandDataTypeJoint = 259;

}  // namespace vec

struct VectorDataHeader {
  int32_t memoryRegionID;  // 0
  int32_t reserved1;       // 4 (sound: second word of the virtual robot's answer)
  uint32_t offset;         // 8: offset of the vector within its region
  uint32_t regionSize;     // 12: page-rounded
  int32_t type;            // 16
  uint32_t infoOffset;     // 20: 192
  uint32_t infoSize;       // 24
  int32_t numItems;        // 28
  int32_t numItemsInUse;   // 32: set by the writer
  int32_t reserved9;       // 36: -1
  int32_t reserved10[3];   // 40-51: 0
  int32_t reserved13[35];  // 52-191: not written
};
static_assert(sizeof(VectorDataHeader) == 192);
static_assert(offsetof(VectorDataHeader, reserved1) == 4);
static_assert(offsetof(VectorDataHeader, offset) == 8);
static_assert(offsetof(VectorDataHeader, regionSize) == 12);
static_assert(offsetof(VectorDataHeader, type) == 16);
static_assert(offsetof(VectorDataHeader, infoOffset) == 20);
static_assert(offsetof(VectorDataHeader, infoSize) == 24);
static_assert(offsetof(VectorDataHeader, numItems) == 28);
static_assert(offsetof(VectorDataHeader, numItemsInUse) == 32);
static_assert(offsetof(VectorDataHeader, reserved9) == 36);
static_assert(offsetof(VectorDataHeader, reserved10) == 40);
static_assert(offsetof(VectorDataHeader, reserved13) == 52);

// Item info of command and sensor-frame vectors.
struct VectorItemInfo {
  int32_t dataType;     // 0: command 259 once bound to a joint
  int32_t primitiveID;  // 4
  int32_t frameNumber;  // 8: number of the item's first frame
  int32_t numFrames;    // 12: frames in use
  uint32_t frameSize;   // 16: 8 command, 16 sensor
  uint32_t dataOffset;  // 20: from the vector's base
  uint32_t dataSize;    // 24: 128 command, 256 sensor
  int32_t reserved;     // 28: not written
};
static_assert(sizeof(VectorItemInfo) == 32);
static_assert(offsetof(VectorItemInfo, primitiveID) == 4);
static_assert(offsetof(VectorItemInfo, frameNumber) == 8);
static_assert(offsetof(VectorItemInfo, numFrames) == 12);
static_assert(offsetof(VectorItemInfo, frameSize) == 16);
static_assert(offsetof(VectorItemInfo, dataOffset) == 20);
static_assert(offsetof(VectorItemInfo, dataSize) == 24);
static_assert(offsetof(VectorItemInfo, reserved) == 28);

// One 8-byte joint command frame: the joint value (microradians) in the first word.
struct OCommandFrame {
  int32_t value;
  int32_t reserved;
};
static_assert(sizeof(OCommandFrame) == 8);

// One 16-byte sensor frame sample: word 0 the raw value.
struct OSensorFrameSample {
  int32_t value;
  int32_t word[3];
};
static_assert(sizeof(OSensorFrameSample) == 16);

// Colour detection table record; its data lies inside the record.
struct OCdtRecord {
  int32_t dataType;              // 0: 21
  int32_t primitiveID;           // 4
  uint32_t channelMask;          // 8
  uint32_t rows[vec::kCdtRows];  // 12-139
  int32_t reserved;              // 140: not written
};
static_assert(sizeof(OCdtRecord) == 144);
static_assert(offsetof(OCdtRecord, primitiveID) == 4);
static_assert(offsetof(OCdtRecord, channelMask) == 8);
static_assert(offsetof(OCdtRecord, rows) == 12);
static_assert(offsetof(OCdtRecord, reserved) == 140);

struct OSoundItemInfo {
  int32_t dataType;       // 0: 16
  int32_t primitiveID;    // 4: -1
  int32_t reserved2;      // 8: -1
  uint32_t paddedSize;    // 12
  uint32_t dataOffset;    // 16
  uint32_t dataSize;      // 20
  uint32_t dataSize2;     // 24
  uint16_t field[4];      // 28-35: 1, 1, 8000, 8
  int32_t reserved9;      // 36: 0
  int32_t reserved10[6];  // 40-63: not written
};
static_assert(sizeof(OSoundItemInfo) == 64);
static_assert(offsetof(OSoundItemInfo, paddedSize) == 12);
static_assert(offsetof(OSoundItemInfo, dataOffset) == 16);
static_assert(offsetof(OSoundItemInfo, dataSize) == 20);
static_assert(offsetof(OSoundItemInfo, dataSize2) == 24);
static_assert(offsetof(OSoundItemInfo, field) == 28);
static_assert(offsetof(OSoundItemInfo, reserved9) == 36);
static_assert(offsetof(OSoundItemInfo, reserved10) == 40);

namespace vec {

// Sizes before page rounding.
constexpr uint32_t CommandVectorSize(uint32_t n) { return n * 160 + kHeaderSize; }
constexpr uint32_t SensorFrameVectorSize(uint32_t n) { return n * 288 + kHeaderSize; }
constexpr uint32_t CdtVectorSize() { return kHeaderSize + kCdtRecordCount * kCdtRecordSize; }
constexpr uint32_t SoundPaddedSize(uint32_t s) { return (s + 31) / 32 * 32; }
constexpr uint32_t SoundVectorSize(uint32_t n, uint32_t s) {
  return (SoundPaddedSize(s) + kSoundItemInfoSize) * n + kHeaderSize;
}
constexpr uint32_t CommandDataOffset(uint32_t n, uint32_t i) {
  return kHeaderSize + kItemInfoSize * n + kCommandItemDataSize * i;
}
constexpr uint32_t SensorDataOffset(uint32_t n, uint32_t i) {
  return kHeaderSize + kItemInfoSize * n + kSensorItemDataSize * i;
}
static_assert(CdtVectorSize() == 0x540);

// A record of memory another process can write (a header, an item info), copied once. The reader
// checks the copy and uses only the copy: a writer that changes the bytes after the check changes
// nothing of what was checked. The fence keeps the compiler from reading the shared bytes again in
// place of the copy.
template <typename Record>
Record ReadOnce(const void* at) {
  Record copy;
  std::memcpy(&copy, at, sizeof copy);
  std::atomic_signal_fence(std::memory_order_seq_cst);
  return copy;
}

// Accessors over a vector's base address. A reader of a region it did not make must first check
// the header against the region's size (ItemsFit) before it follows any offset.
inline VectorDataHeader* Header(void* base) { return static_cast<VectorDataHeader*>(base); }
inline const VectorDataHeader* Header(const void* base) {
  return static_cast<const VectorDataHeader*>(base);
}
inline VectorItemInfo* ItemInfo(void* base, int i) {
  return reinterpret_cast<VectorItemInfo*>(static_cast<uint8_t*>(base) + kHeaderSize +
                                           kItemInfoSize * static_cast<uint32_t>(i));
}
inline const VectorItemInfo* ItemInfo(const void* base, int i) {
  return ItemInfo(const_cast<void*>(base), i);
}
template <typename Frame>
Frame* ItemFrames(void* base, const VectorItemInfo& info) {
  return reinterpret_cast<Frame*>(static_cast<uint8_t*>(base) + info.dataOffset);
}

}  // namespace vec
