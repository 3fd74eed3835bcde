#include "Records/KernelVersion.h"

#ifndef ZELORA_VERSION_MAJOR
#error "the build sets ZELORA_VERSION_MAJOR, ZELORA_VERSION_MINOR and ZELORA_VERSION_PATCH"
#endif

#define BRIK_VERSION_TEXT_(a, b, c) #a "." #b "." #c " "
#define BRIK_VERSION_TEXT(a, b, c) BRIK_VERSION_TEXT_(a, b, c)

namespace brik {

namespace {
constexpr u32 kStageFinal = 0x80;
}

const char* const gKernelVersionString =
    BRIK_VERSION_TEXT(ZELORA_VERSION_MAJOR, ZELORA_VERSION_MINOR, ZELORA_VERSION_PATCH);
const u32 gKernelVersionMajor = ZELORA_VERSION_MAJOR;
const u32 gKernelVersionMinor = ZELORA_VERSION_MINOR;
const u32 gKernelVersionRevision = ZELORA_VERSION_PATCH;
const u32 gKernelVersionStage = kStageFinal;
const u32 gKernelVersionInternalRelease = 0;
const u32 gKernelVersionMinorAndRevision = 0;
const u32 gKernelVersion = ((ZELORA_VERSION_MAJOR & 0xFFu) << 24) |
                           ((ZELORA_VERSION_MINOR & 0xFu) << 20) |
                           ((ZELORA_VERSION_PATCH & 0xFu) << 16) | (kStageFinal << 8) | 0u;

const char* GetKernelVersionString() { return gKernelVersionString; }

}  // namespace brik
