#include "System/SystemUtils.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <sys/statvfs.h>
#include <sys/sysmacros.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <map>
#include <mutex>
#include <string>
#include <vector>

namespace brik {

namespace {

constexpr u64 kBlockBytes = 4194304;

std::mutex& DiskCacheMutex() {
    static std::mutex m;
    return m;
}

std::map<std::string, EDiskSpeedClass>& DiskCache() {
    static std::map<std::string, EDiskSpeedClass> cache;
    return cache;
}

bool IsSeparator(char c) { return c == '/' || c == '\\'; }

std::string FolderOf(const std::string& path) {
    if (path.empty()) return path;
    struct stat st;
    if (::stat(path.c_str(), &st) == 0 && S_ISDIR(st.st_mode)) {
        std::string folder = path;
        while (!folder.empty() && IsSeparator(folder.back())) folder.pop_back();
        return folder;
    }
    size_t pos = path.find_last_of("/\\");
    if (pos != std::string::npos && pos != 0) return path.substr(0, pos);
    return path;
}

std::string ReadFirstLine(const std::string& file) {
    std::ifstream in(file);
    std::string line;
    if (in) std::getline(in, line);
    return line;
}

// Device class from the block device behind the path's file system.
EDiskSpeedClass QueryDevice(const std::string& path) {
    std::string probe = path;
    for (char& c : probe) {
        if (c == '\\') c = '/';
    }
    struct stat st;
    // A path that does not exist yet lies on the volume of its nearest existing parent.
    while (::stat(probe.c_str(), &st) != 0) {
        const size_t pos = probe.find_last_of('/');
        if (pos == std::string::npos || pos == 0) {
            const char* top = pos == 0 ? "/" : ".";
            if (::stat(top, &st) != 0) return kDiskSpeedUnknown;
            break;
        }
        probe.resize(pos);
    }
    char link[64];
    std::snprintf(link, sizeof link, "/sys/dev/block/%u:%u", major(st.st_dev), minor(st.st_dev));
    char* real = ::realpath(link, nullptr);
    if (!real) return kDiskSpeedUnknown;
    std::string dev = real;
    std::free(real);
    // A partition's own folder has no queue; its disk is the parent folder.
    struct stat pst;
    if (::stat((dev + "/partition").c_str(), &pst) == 0) {
        size_t pos = dev.find_last_of('/');
        if (pos != std::string::npos) dev.resize(pos);
    }
    std::string name = dev.substr(dev.find_last_of('/') + 1);
    if (name.rfind("nvme", 0) == 0 || dev.find("/nvme") != std::string::npos) return kDiskSpeedNVMe;
    std::string rotational = ReadFirstLine(dev + "/queue/rotational");
    if (rotational == "0") return kDiskSpeedSSD;
    return kDiskSpeedHDD;
}

// Writes n pseudo-random bytes into a new temporary file in folder; answers the nanoseconds
// taken including the flush to disk, or -1. The file stays for the caller on success.
long long WriteTest(const std::string& folder, u64 n, std::string& fileName) {
    std::string templ = (folder.empty() ? std::string(".") : folder) + "/brikXXXXXX";
    std::vector<char> name(templ.begin(), templ.end());
    name.push_back('\0');
    int fd = ::mkostemp(name.data(), O_CLOEXEC);
    if (fd < 0) return -1;
    fileName = name.data();
    std::vector<unsigned char> buffer(kBlockBytes);
    u32 x = 0x12345678;
    for (auto& b : buffer) {
        x = x * 1664525u + 1013904223u;
        b = static_cast<unsigned char>(x >> 24);
    }
    auto start = std::chrono::steady_clock::now();
    u64 left = n;
    bool ok = true;
    while (ok && left > 0) {
        size_t block = static_cast<size_t>(left < kBlockBytes ? left : kBlockBytes);
        size_t done = 0;
        while (done < block) {
            ssize_t w = ::write(fd, buffer.data() + done, block - done);
            if (w <= 0) {
                if (w < 0 && errno == EINTR) continue;
                ok = false;
                break;
            }
            done += static_cast<size_t>(w);
        }
        left -= block;
    }
    if (ok && ::fsync(fd) != 0) ok = false;
    auto end = std::chrono::steady_clock::now();
    ::close(fd);
    if (!ok) {
        ::unlink(fileName.c_str());
        return -1;
    }
    return std::chrono::duration_cast<std::chrono::nanoseconds>(end - start).count();
}

u64 Rate(u64 n, long long nanos) {
    if (nanos <= 0) return 0;
    return static_cast<u64>(static_cast<long double>(n) * 1000000000.0L / static_cast<long double>(nanos));
}

}  // namespace

namespace internal {

size_t GetDiskSpeedCacheCount() {
    std::lock_guard<std::mutex> lock(DiskCacheMutex());
    return DiskCache().size();
}

std::size_t FolderOfPath(const char* path, char* out, std::size_t outSize) {
    std::string folder = FolderOf(path ? std::string(path) : std::string());
    if (out && outSize > 0) {
        size_t n = folder.size() < outSize - 1 ? folder.size() : outSize - 1;
        std::memcpy(out, folder.data(), n);
        out[n] = '\0';
    }
    return folder.size();
}

}  // namespace internal

EDiskSpeedClass ClassifyDiskSpeed(u64 v) {
    if (v == 0) return kDiskSpeedUnknown;
    if (v > 2097152000ull) return kDiskSpeedNVMe;
    if (v >= 419430401ull) return kDiskSpeedSSD;
    if (v <= 52428800ull) return kDiskSpeedSlow;
    return kDiskSpeedHDD;
}

EDiskSpeedClass GetDiskSpeedClass(const char* path) {
    if (!path || !*path) return kDiskSpeedUnknown;
    const std::string key(path);
    {
        std::lock_guard<std::mutex> lock(DiskCacheMutex());
        auto it = DiskCache().find(key);
        if (it != DiskCache().end()) return it->second;
    }
    EDiskSpeedClass result = QueryDevice(key);
    std::lock_guard<std::mutex> lock(DiskCacheMutex());
    DiskCache().emplace(key, result);  // keeps an entry another thread stored meanwhile
    return result;
}

u64 MeasureDiskWriteSpeed(const char* path, u64 byteCount) {
    if (!path || !*path || byteCount == 0) return 0;
    std::string file;
    long long nanos = WriteTest(FolderOf(path), byteCount, file);
    if (nanos < 0) return 0;
    ::unlink(file.c_str());
    return Rate(byteCount, nanos);
}

u64 MeasureDiskReadSpeed(const char* path, u64 byteCount) {
    if (!path || !*path || byteCount == 0) return 0;
    std::string file;
    if (WriteTest(FolderOf(path), byteCount, file) < 0) return 0;
    int fd = ::open(file.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) {
        ::unlink(file.c_str());
        return 0;
    }
    std::vector<char> buffer(kBlockBytes);
    u64 total = 0;
    bool ok = true;
    auto start = std::chrono::steady_clock::now();
    for (;;) {
        ssize_t r = ::read(fd, buffer.data(), buffer.size());
        if (r < 0) {
            if (errno == EINTR) continue;
            ok = false;
            break;
        }
        if (r == 0) break;
        total += static_cast<u64>(r);
    }
    auto end = std::chrono::steady_clock::now();
    ::close(fd);
    ::unlink(file.c_str());
    if (!ok || total != byteCount) return 0;
    return Rate(byteCount, std::chrono::duration_cast<std::chrono::nanoseconds>(end - start).count());
}

u64 GetAvailableWriteSpace(const char* folder) {
    if (!folder || !*folder) return 0;
    struct statvfs vfs;
    if (::statvfs(folder, &vfs) != 0) return 0;
    return static_cast<u64>(vfs.f_bavail) * static_cast<u64>(vfs.f_frsize);
}

u64 getTotalSystemMemory() {
    static const u64 total = [] {
        long pages = ::sysconf(_SC_PHYS_PAGES);
        long page = ::sysconf(_SC_PAGESIZE);
        u64 physical = (pages > 0 && page > 0) ? static_cast<u64>(pages) * static_cast<u64>(page) : 0;
        for (const char* file : {"/sys/fs/cgroup/memory.max", "/sys/fs/cgroup/memory/memory.limit_in_bytes"}) {
            std::string line = ReadFirstLine(file);
            if (line.empty() || line[0] < '0' || line[0] > '9') continue;  // "max": no limit
            u64 limit = std::strtoull(line.c_str(), nullptr, 10);
            if (limit > 0 && (physical == 0 || limit < physical)) physical = limit;
            break;
        }
        return physical;
    }();
    return total;
}

char16_t* zu_memcpy(char16_t* destination, const char16_t* source, int count) {
    if (count > 0) std::memcpy(destination, source, static_cast<size_t>(count) * sizeof(char16_t));
    return destination;
}

char16_t* zu_memset(char16_t* destination, char16_t value, int count) {
    for (int i = 0; i < count; ++i) destination[i] = value;
    return destination;
}

}  // namespace brik
