#include "Resources/PlatformVersion.h"

#include <dlfcn.h>

#include <atomic>
#include <cstring>

namespace brik {

namespace {

using DllGetVersionFn = i32 (*)(DLLVERSIONINFO*);

DllGetVersionFn FindDllGetVersion(void* module) {
    return module ? reinterpret_cast<DllGetVersionFn>(::dlsym(module, "DllGetVersion")) : nullptr;
}

// Loads the library by name, asks its version with a zeroed 20-byte record.
int LibraryVersion(const char* name, u32* major, u32* minor) {
    void* module = ::dlopen(name, RTLD_NOW | RTLD_LOCAL);
    if (!module) return 0;
    DLLVERSIONINFO info;
    std::memset(&info, 0, sizeof info);
    info.cbSize = sizeof info;
    int result = 1;
    if (DllGetVersionFn fn = FindDllGetVersion(module)) {
        if (fn(&info) != 0) result = 0;
    }
    if (result) {
        if (major) *major = info.dwMajorVersion;
        if (minor) *minor = info.dwMinorVersion;
    }
    ::dlclose(module);
    return result;
}

}  // namespace

int GetDllVersion(void* module, DLLVERSIONINFO* info) {
    DllGetVersionFn fn = FindDllGetVersion(module);
    if (!fn) return 0;
    return fn(info) != 0 ? 1 : 0;
}

int GetDllVersion(const char* fileName, DLLVERSIONINFO* info) {
    if (!fileName) return 0;
    void* module = ::dlopen(fileName, RTLD_NOW | RTLD_LOCAL);
    if (!module) return 0;
    int result = 1;
    if (DllGetVersionFn fn = FindDllGetVersion(module)) result = fn(info) == 0 ? 1 : 0;
    ::dlclose(module);
    return result;
}

int GetCommCtrlVersion(u32* major, u32* minor) { return LibraryVersion("comctl32.dll", major, minor); }

int GetShellVersion(u32* major, u32* minor) { return LibraryVersion("shell32.dll", major, minor); }

i32 GetCommCtrlVersion() {
    u32 major = 0, minor = 0;
    if (!GetCommCtrlVersion(&major, &minor)) return 0;
    return static_cast<i32>((major << 16) | (minor & 0xFFFF));
}

i32 GetShellVersion() {
    u32 major = 0, minor = 0;
    if (!GetShellVersion(&major, &minor)) return 0;
    return static_cast<i32>((minor << 16) | (major & 0xFFFF));
}

bool IsWindowsNTFamilyOS() {
    // 0 unknown, 1 no, 2 yes; racing first calls compute the same answer.
    static std::atomic<int> sAnswer{0};
    int answer = sAnswer.load();
    if (answer == 0) {
        answer = 1;
        sAnswer.store(answer);
    }
    return answer == 2;
}

}  // namespace brik
