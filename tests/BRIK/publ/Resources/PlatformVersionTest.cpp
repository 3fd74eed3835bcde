#include <dlfcn.h>
#include <gtest/gtest.h>

#include "Resources/PlatformVersion.h"

namespace brik {
namespace {

TEST(PlatformVersion, WindowsLibrariesAreAbsent) {
    u32 major = 77, minor = 77;
    EXPECT_EQ(GetCommCtrlVersion(&major, &minor), 0);
    EXPECT_EQ(GetShellVersion(&major, &minor), 0);
    EXPECT_EQ(major, 77u);
    EXPECT_EQ(minor, 77u);
    EXPECT_EQ(GetCommCtrlVersion(), 0);
    EXPECT_EQ(GetShellVersion(), 0);
    EXPECT_FALSE(IsWindowsNTFamilyOS());
    EXPECT_FALSE(IsWindowsNTFamilyOS());
}

TEST(PlatformVersion, LibrariesWithoutTheExport) {
    DLLVERSIONINFO info{};
    EXPECT_EQ(sizeof info, 20u);
    EXPECT_EQ(GetDllVersion("no-such-library.so", &info), 0);
    EXPECT_EQ(GetDllVersion(static_cast<const char*>(nullptr), &info), 0);
    // Loaded, but without DllGetVersion.
    EXPECT_EQ(GetDllVersion("libz.so.1", &info), 1);
    void* self = ::dlopen(nullptr, RTLD_NOW);
    EXPECT_EQ(GetDllVersion(self, &info), 0);
    EXPECT_EQ(GetDllVersion(static_cast<void*>(nullptr), &info), 0);
}

}  // namespace
}  // namespace brik
