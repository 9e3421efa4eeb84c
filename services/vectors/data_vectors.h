// VELOR functions that make and delete data vectors. Each New function returns the region's memory
// region id and the vector's base; the caller owns the region until the matching Delete.
//
// A failed New leaves id 0 and a null base, and gives back any region it had made.
#pragma once

#include <cstdint>

#include "runtime/types.h"

inline constexpr OStatus oVECTOR_REGION_FAILED = 5;

namespace VELOR {

OStatus NewCommandVectorData(int n, MemoryRegionID* id, void** base);
OStatus NewSensorFrameVectorData(int n, MemoryRegionID* id, void** base);
OStatus NewCdtVectorData(MemoryRegionID* id, void** base);
OStatus NewSoundVectorData(int n, uint32_t dataSize, MemoryRegionID* id, void** base);
OStatus NewFbkImageVectorData(MemoryRegionID* id, void** base);
OStatus NewPrimitiveMapData(MemoryRegionID* id, void** base);
OStatus NewCPCTreeData(MemoryRegionID* id, void** base);

OStatus DeleteCommandVectorData(MemoryRegionID id);
OStatus DeleteSensorFrameVectorData(MemoryRegionID id);
OStatus DeleteCdtVectorData(MemoryRegionID id);
OStatus DeleteSoundVectorData(MemoryRegionID id);
OStatus DeleteFbkImageVectorData(MemoryRegionID id);
OStatus DeletePrimitiveMapData(MemoryRegionID id);
OStatus DeleteCPCTreeData(MemoryRegionID id);

}  // namespace VELOR
