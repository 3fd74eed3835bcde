// Operating-system failures as the system reports them: Windows error numbers and texts.
#pragma once

#include "Base/Types.h"

namespace brik::internal {

inline constexpr u32 kWinErrorFileNotFound = 2;
inline constexpr u32 kWinErrorPathNotFound = 3;
inline constexpr u32 kWinErrorAccessDenied = 5;
inline constexpr u32 kWinErrorWriteProtect = 19;
inline constexpr u32 kWinErrorSharingViolation = 32;
inline constexpr u32 kWinErrorHandleEof = 38;
inline constexpr u32 kWinErrorInvalidParameter = 87;
inline constexpr u32 kWinErrorDiskFull = 112;

// Maps an errno value to the Windows error number the system reports for it.
u32 WinErrorFromErrno(int err);
// The system's text for a Windows error number; null when it has none.
const char* WinErrorMessage(u32 code);

}  // namespace brik::internal
