// Version queries of loaded libraries and of the operating system.
#pragma once

#include "Base/Types.h"

namespace brik {

// The version record a library's DllGetVersion export fills (20 bytes).
struct DLLVERSIONINFO {
    u32 cbSize;
    u32 dwMajorVersion;
    u32 dwMinorVersion;
    u32 dwBuildNumber;
    u32 dwPlatformID;
};

// `module` is a handle from dlopen. 0 without the export; else 1 when the call fails, 0 when it works.
int GetDllVersion(void* module, DLLVERSIONINFO* info);
// 0 when the library cannot be loaded; 1 without the export; else 1 when the call works, 0 when it fails.
int GetDllVersion(const char* fileName, DLLVERSIONINFO* info);

// The common-controls and shell libraries do not exist here: every query answers 0.
int GetCommCtrlVersion(u32* major, u32* minor);
int GetShellVersion(u32* major, u32* minor);
i32 GetCommCtrlVersion();
i32 GetShellVersion();

// False: this platform is not of the NT family. Asked once and cached.
bool IsWindowsNTFamilyOS();

}  // namespace brik
