// Small process-wide services: disk speed classes, free space, physical memory, UTF-16 fills.
#pragma once

#include <cstddef>

#include "Base/Types.h"

namespace brik {

enum EDiskSpeedClass : u32 {
    kDiskSpeedUnknown = 0,
    kDiskSpeedSlow = 1,
    kDiskSpeedHDD = 2,
    kDiskSpeedSSD = 3,
    kDiskSpeedNVMe = 4,
};

// The class of the device holding path, asked of the device and cached by the path text.
EDiskSpeedClass GetDiskSpeedClass(const char* path);
// Bytes per second of writing (reading) byteCount bytes in the path's folder; 0 on failure.
u64 MeasureDiskWriteSpeed(const char* path, u64 byteCount);
u64 MeasureDiskReadSpeed(const char* path, u64 byteCount);
// Bytes free for the calling user in folder; 0 on failure.
u64 GetAvailableWriteSpace(const char* folder);
EDiskSpeedClass ClassifyDiskSpeed(u64 bytesPerSecond);

// Physical memory, capped by the control group's memory limit; asked once per process.
u64 getTotalSystemMemory();

char16_t* zu_memcpy(char16_t* destination, const char16_t* source, int count);
char16_t* zu_memset(char16_t* destination, char16_t value, int count);

namespace internal {
// Number of paths in the disk-class cache.
size_t GetDiskSpeedCacheCount();
// The folder the measurements write in, for a path.
std::size_t FolderOfPath(const char* path, char* out, std::size_t outSize);
}  // namespace internal

}  // namespace brik
