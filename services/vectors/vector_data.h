// The data vectors by kind: each type is the start of its shared region, the 192-byte header,
// followed by its item infos (or records) and data. One definition for every maker and reader.
//
// GetInfo and GetData give null for an index outside the vector's items. They follow the offsets in
// the header and item infos: a reader of a region it did not make checks them against the
// region's size first (vec::ItemsFit, or the layer check of a camera frame's reader).
#pragma once

#include <cstdint>

#include "services/values/ofbk_image.h"
#include "services/vectors/vector_layout.h"

namespace vec {

// Item info i of a vector whose infos are `Info` records, null outside its items.
template <typename Info, typename Vector>
Info* InfoOf(Vector* v, int i) {
  if (i < 0 || i >= v->vectorInfo.numItems) return nullptr;
  return reinterpret_cast<Info*>(reinterpret_cast<uint8_t*>(v) + kHeaderSize +
                                 v->vectorInfo.infoSize * static_cast<uint32_t>(i));
}

// The data of item i, at the item info's data offset from the vector's base.
template <typename Data, typename Info, typename Vector>
Data* DataOf(Vector* v, int i) {
  const Info* info = InfoOf<Info>(v, i);
  return info == nullptr
             ? nullptr
             : reinterpret_cast<Data*>(reinterpret_cast<uint8_t*>(v) + info->dataOffset);
}

}  // namespace vec

// Joint command frames (type 1024): n item infos, then n × 128 bytes of 8-byte frames.
struct OCommandVectorData {
  VectorDataHeader vectorInfo;
  VectorItemInfo* GetInfo(int i) { return vec::InfoOf<VectorItemInfo>(this, i); }
  OCommandFrame* GetData(int i) { return vec::DataOf<OCommandFrame, VectorItemInfo>(this, i); }
};
static_assert(sizeof(OCommandVectorData) == vec::kHeaderSize);

// Sensor frames (type 1025): n item infos, then n × 256 bytes of 16-byte samples.
struct OSensorFrameVectorData {
  VectorDataHeader vectorInfo;
  VectorItemInfo* GetInfo(int i) { return vec::InfoOf<VectorItemInfo>(this, i); }
  OSensorFrameSample* GetData(int i) {
    return vec::DataOf<OSensorFrameSample, VectorItemInfo>(this, i);
  }
};
static_assert(sizeof(OSensorFrameVectorData) == vec::kHeaderSize);

// Colour detection tables (type 1028): eight records that hold their own rows.
struct OCdtVectorData {
  VectorDataHeader vectorInfo;
  OCdtRecord table[vec::kCdtRecordCount];
  OCdtRecord* GetInfo(int i) { return vec::InfoOf<OCdtRecord>(this, i); }
};
static_assert(sizeof(OCdtVectorData) == vec::CdtVectorSize());
static_assert(offsetof(OCdtVectorData, table) == vec::kHeaderSize);

// Sound (type 1026): n 64-byte item infos, then n data blocks of the padded size.
struct OSoundVectorData {
  VectorDataHeader vectorInfo;
  OSoundItemInfo* GetInfo(int i) { return vec::InfoOf<OSoundItemInfo>(this, i); }
  uint8_t* GetData(int i) { return vec::DataOf<uint8_t, OSoundItemInfo>(this, i); }
};
static_assert(sizeof(OSoundVectorData) == vec::kHeaderSize);

// Camera frames, made by the virtual robot: the header, then kFbkLayerCount layer records; each
// layer's pixels lie at its record's data offset.
struct OFbkImageVectorData {
  VectorDataHeader vectorInfo;
  OFbkImageInfo layer[kFbkLayerCount];
  OFbkImageInfo* GetInfo(int i) { return i < 0 || i >= kFbkLayerCount ? nullptr : &layer[i]; }
  uint8_t* GetData(int i) {
    const OFbkImageInfo* info = GetInfo(i);
    return info == nullptr ? nullptr : reinterpret_cast<uint8_t*>(this) + info->dataOffset;
  }
};
static_assert(sizeof(OFbkImageVectorData) == kFbkHeaderAndLayersSize);
static_assert(offsetof(OFbkImageVectorData, layer) == kFbkLayerInfoOffset);

// Regions the virtual robot makes and this system only attaches and releases: the header is all
// that is read of them.
struct OPrimitiveMapData {
  VectorDataHeader vectorInfo;
};
static_assert(sizeof(OPrimitiveMapData) == vec::kHeaderSize);

struct OCPCTreeData {
  VectorDataHeader vectorInfo;
};
static_assert(sizeof(OCPCTreeData) == vec::kHeaderSize);
