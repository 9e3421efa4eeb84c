// VELOR functions that make and delete data vectors. Each New function returns the region's memory
// region id and the vector's base; the caller owns the region until the matching Delete.
//
// A failed New leaves id 0 and a null base, and gives back any region it had made.
#pragma once

#include <cstdint>

#include "runtime/status.h"

namespace VELOR {

[[nodiscard]] OStatus NewCommandVectorData(int n, MemoryRegionID* id, void** base);
[[nodiscard]] OStatus NewSensorFrameVectorData(int n, MemoryRegionID* id, void** base);
[[nodiscard]] OStatus NewCdtVectorData(MemoryRegionID* id, void** base);
[[nodiscard]] OStatus NewSoundVectorData(int n, uint32_t dataSize, MemoryRegionID* id, void** base);
[[nodiscard]] OStatus NewFbkImageVectorData(MemoryRegionID* id, void** base);
[[nodiscard]] OStatus NewPrimitiveMapData(MemoryRegionID* id, void** base);
[[nodiscard]] OStatus NewCPCTreeData(MemoryRegionID* id, void** base);

[[nodiscard]] OStatus DeleteCommandVectorData(MemoryRegionID id);
[[nodiscard]] OStatus DeleteSensorFrameVectorData(MemoryRegionID id);
[[nodiscard]] OStatus DeleteCdtVectorData(MemoryRegionID id);
[[nodiscard]] OStatus DeleteSoundVectorData(MemoryRegionID id);
[[nodiscard]] OStatus DeleteFbkImageVectorData(MemoryRegionID id);
[[nodiscard]] OStatus DeletePrimitiveMapData(MemoryRegionID id);
[[nodiscard]] OStatus DeleteCPCTreeData(MemoryRegionID id);

}  // namespace VELOR
