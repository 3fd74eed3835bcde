// The release of the database engine, as set by the build.
#pragma once

#include "Base/Types.h"

namespace brik {

// Major, minor and revision joined by points, followed by one blank ("8.0.0 ").
extern const char* const gKernelVersionString;
extern const u32 gKernelVersionMajor;
extern const u32 gKernelVersionMinor;
extern const u32 gKernelVersionRevision;
// 0x80 for a final release.
extern const u32 gKernelVersionStage;
// Both 0 in a final release.
extern const u32 gKernelVersionInternalRelease;
extern const u32 gKernelVersionMinorAndRevision;
// Major in the top byte, minor and revision in the next two half-bytes, stage in the third
// byte, internal release in the low byte.
extern const u32 gKernelVersion;

const char* GetKernelVersionString();

}  // namespace brik
