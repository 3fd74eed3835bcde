#include <gtest/gtest.h>

#include <unistd.h>

#include <cstdlib>
#include <fstream>
#include <string>

#include "System/SystemUtils.h"

namespace brik {
namespace {

std::string TempFolder() {
    const char* t = std::getenv("TMPDIR");
    std::string folder = t && *t ? t : "/tmp";
    return folder;
}

TEST(SystemUtilsTest, ClassifyDiskSpeedBoundaries) {
    struct Case {
        u64 speed;
        EDiskSpeedClass expected;
    } cases[] = {
        {0, kDiskSpeedUnknown},           {1, kDiskSpeedSlow},
        {52428800, kDiskSpeedSlow},       {52428801, kDiskSpeedHDD},
        {419430400, kDiskSpeedHDD},       {419430401, kDiskSpeedSSD},
        {2097152000, kDiskSpeedSSD},      {2097152001, kDiskSpeedNVMe},
        {~0ull, kDiskSpeedNVMe},
    };
    for (const Case& c : cases) EXPECT_EQ(ClassifyDiskSpeed(c.speed), c.expected) << c.speed;
}

TEST(SystemUtilsTest, DiskClassIsCachedByPathText) {
    EXPECT_EQ(GetDiskSpeedClass(nullptr), kDiskSpeedUnknown);
    EXPECT_EQ(GetDiskSpeedClass(""), kDiskSpeedUnknown);
    const std::string folder = TempFolder() + "/zelora-disk-class-" + std::to_string(::getpid());
    const size_t before = internal::GetDiskSpeedCacheCount();
    EDiskSpeedClass first = GetDiskSpeedClass(folder.c_str());
    EXPECT_EQ(internal::GetDiskSpeedCacheCount(), before + 1);
    EXPECT_EQ(GetDiskSpeedClass(folder.c_str()), first);
    EXPECT_EQ(internal::GetDiskSpeedCacheCount(), before + 1);
    (void)GetDiskSpeedClass((folder + "/").c_str());
    EXPECT_EQ(internal::GetDiskSpeedCacheCount(), before + 2);
}

TEST(SystemUtilsTest, VolumeWithoutBlockDeviceIsUnknownAndCached) {
    const size_t before = internal::GetDiskSpeedCacheCount();
    EXPECT_EQ(GetDiskSpeedClass("/proc/self/status"), kDiskSpeedUnknown);
    EXPECT_EQ(internal::GetDiskSpeedCacheCount(), before + 1);
    EXPECT_EQ(GetDiskSpeedClass("/proc/self/status"), kDiskSpeedUnknown);
}

// The class of a mounted block device, found from the mount table rather than from the path.
TEST(SystemUtilsTest, BlockDeviceClassMatchesTheMountedDisk) {
    std::ifstream mounts("/proc/self/mounts");
    std::string source, target, rest;
    while (mounts >> source >> target && std::getline(mounts, rest)) {
        if (source.rfind("/dev/", 0) != 0) continue;
        char* real = ::realpath(source.c_str(), nullptr);
        if (!real) continue;
        std::string name = std::string(real).substr(std::string(real).find_last_of('/') + 1);
        std::free(real);
        std::string sys = "/sys/class/block/" + name;
        char* sysReal = ::realpath(sys.c_str(), nullptr);
        if (!sysReal) continue;
        std::string disk = sysReal;
        std::free(sysReal);
        if (std::ifstream(disk + "/partition")) disk.resize(disk.find_last_of('/'));
        const std::string diskName = disk.substr(disk.find_last_of('/') + 1);
        std::string rotational;
        std::getline(std::ifstream(disk + "/queue/rotational"), rotational);
        EDiskSpeedClass expected = diskName.rfind("nvme", 0) == 0 ? kDiskSpeedNVMe
                                   : rotational == "0"            ? kDiskSpeedSSD
                                                                  : kDiskSpeedHDD;
        const std::string probe = target + "/no-such-file-" + std::to_string(::getpid());
        EXPECT_EQ(GetDiskSpeedClass(probe.c_str()), expected) << source << " on " << target;
        return;
    }
    GTEST_SKIP() << "no block device mounted here";
}

TEST(SystemUtilsTest, MeasuredSpeedsAndCleanup) {
    const std::string folder = TempFolder();
    EXPECT_EQ(MeasureDiskWriteSpeed(nullptr, 1024), 0u);
    EXPECT_EQ(MeasureDiskWriteSpeed(folder.c_str(), 0), 0u);
    EXPECT_EQ(MeasureDiskReadSpeed("", 1024), 0u);
    EXPECT_EQ(MeasureDiskWriteSpeed("/nonexistent-zelora-folder/x", 1024), 0u);
    EXPECT_EQ(MeasureDiskReadSpeed("/nonexistent-zelora-folder/x", 1024), 0u);
    EXPECT_GT(MeasureDiskWriteSpeed(folder.c_str(), 5 * 1024 * 1024), 0u);
    EXPECT_GT(MeasureDiskReadSpeed((folder + "/file-that-need-not-exist").c_str(), 1024 * 1024), 0u);
}

TEST(SystemUtilsTest, FolderOfPath) {
    char out[256];
    struct Case {
        const char* path;
        const char* folder;
    } cases[] = {
        {"", ""}, {"/tmp/", "/tmp"}, {"/tmp", "/tmp"}, {"/no/such/file.txt", "/no/such"},
        {"/file.txt", "/file.txt"}, {"dir\\file", "dir"}, {"plain", "plain"},
    };
    for (const Case& c : cases) {
        internal::FolderOfPath(c.path, out, sizeof out);
        EXPECT_STREQ(out, c.folder) << c.path;
    }
}

TEST(SystemUtilsTest, FreeSpaceAndMemory) {
    EXPECT_GT(GetAvailableWriteSpace(TempFolder().c_str()), 0u);
    EXPECT_EQ(GetAvailableWriteSpace(""), 0u);
    EXPECT_EQ(GetAvailableWriteSpace(nullptr), 0u);
    EXPECT_EQ(GetAvailableWriteSpace("/nonexistent-zelora-folder"), 0u);

    const u64 physical = static_cast<u64>(::sysconf(_SC_PHYS_PAGES)) * static_cast<u64>(::sysconf(_SC_PAGESIZE));
    u64 expected = physical;
    std::ifstream limit("/sys/fs/cgroup/memory.max");
    std::string line;
    if (limit && std::getline(limit, line) && !line.empty() && line != "max") {
        u64 l = std::strtoull(line.c_str(), nullptr, 10);
        if (l > 0 && l < expected) expected = l;
    }
    EXPECT_EQ(getTotalSystemMemory(), expected);
    EXPECT_EQ(getTotalSystemMemory(), getTotalSystemMemory());
}

TEST(SystemUtilsTest, Utf16FillAndCopy) {
    char16_t buffer[6] = {u'a', u'b', u'c', u'd', u'e', u'f'};
    EXPECT_EQ(zu_memset(buffer + 1, u'x', 3), buffer + 1);
    EXPECT_EQ(std::u16string(buffer, 6), u"axxxef");
    const char16_t source[] = u"QRS";
    EXPECT_EQ(zu_memcpy(buffer, source, 3), buffer);
    EXPECT_EQ(std::u16string(buffer, 6), u"QRSxef");
    zu_memset(buffer, u'z', 0);
    zu_memcpy(buffer, source, -1);
    EXPECT_EQ(std::u16string(buffer, 6), u"QRSxef");
}

}  // namespace
}  // namespace brik
