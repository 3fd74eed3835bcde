// What the record-road benchmarks share on both sides: the rows both databases hold, a scratch folder,
// and the process figures read from /proc (bytes written, peak resident memory) plus the fsync count.
#pragma once

#include <dirent.h>
#include <malloc.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <numeric>
#include <random>
#include <string>
#include <vector>

#include "BenchKit.h"

namespace zroads {

// fsync and fdatasync calls of the process, counted by the wrappers in the benchmark program.
extern std::atomic<std::uint64_t> gSyncCalls;

using zbench::EnvCount;

// ZBENCH_ROWS rows (1,000,000 unless set).
inline std::uint32_t Rows() {
    static const std::uint32_t rows = EnvCount("ZBENCH_ROWS", 1000000u);
    return rows;
}

// Both sides get a page cache of ZBENCH_CACHE_MB megabytes (64 unless set).
inline std::uint32_t CacheMegabytes() {
    static const std::uint32_t mb = std::min<std::uint32_t>(EnvCount("ZBENCH_CACHE_MB", 64u), 2048u);
    return mb;
}

constexpr std::uint32_t kLookups = 100000;

// Row i (1-based) as both sides store it: id i, d, s of 8 to 40 ASCII characters, dt a day of 2000-2027.
struct Row {
    std::int32_t id;
    double d;
    char s[41];
    std::uint32_t sLength;
    int year;
    std::uint16_t month;
    std::uint16_t day;

    std::int32_t Ymd() const { return year * 10000 + month * 100 + day; }
};

// The civil date of a day count from 1970-01-01 (Howard Hinnant's days_from_civil inverted).
inline void CivilFromDays(std::int64_t z, int& year, std::uint16_t& month, std::uint16_t& day) {
    z += 719468;
    const std::int64_t era = (z >= 0 ? z : z - 146096) / 146097;
    const std::int64_t doe = z - era * 146097;
    const std::int64_t yoe = (doe - doe / 1460 + doe / 36524 - doe / 146096) / 365;
    const std::int64_t doy = doe - (365 * yoe + yoe / 4 - yoe / 100);
    const std::int64_t mp = (5 * doy + 2) / 153;
    const std::int64_t d = doy - (153 * mp + 2) / 5 + 1;
    const std::int64_t m = mp < 10 ? mp + 3 : mp - 9;
    year = static_cast<int>(yoe + era * 400 + (m <= 2 ? 1 : 0));
    month = static_cast<std::uint16_t>(m);
    day = static_cast<std::uint16_t>(d);
}

// The text of a value: a tag, then base-32 digits of a scrambled number repeated to the length.
inline std::uint32_t MakeText(char* out, const char* tag, std::uint32_t i) {
    static const char kDigits[] = "abcdefghijklmnopqrstuvwxyz012345";
    std::uint32_t n = 0;
    while (*tag) out[n++] = *tag++;
    const std::uint32_t length = 8 + (i * 7u) % 33u;
    std::uint32_t scrambled = i * 2654435761u;
    while (n < length) {
        out[n++] = kDigits[scrambled & 31u];
        scrambled = (scrambled >> 5) | (scrambled << 27);
    }
    out[n] = 0;
    return n;
}

inline void MakeRow(std::uint32_t i, Row& row) {
    row.id = static_cast<std::int32_t>(i);
    row.d = i * 0.25 + 0.125;
    row.sLength = MakeText(row.s, "s", i);
    // 2000-01-01 is day 10957.
    CivilFromDays(10957 + static_cast<std::int64_t>(i % 10000u), row.year, row.month, row.day);
}

// The values an update writes into record id i.
inline double UpdatedD(std::uint32_t i) { return -static_cast<double>(i); }
inline std::uint32_t UpdatedText(char* out, std::uint32_t i) { return MakeText(out, "u", i * 3u + 1u); }

// The ids both sides read, update and delete, drawn once with a fixed seed.
struct Workload {
    std::vector<std::int32_t> lookups;  // kLookups ids, repeats allowed
    std::vector<std::int32_t> updates;  // 10% of the ids, distinct
    std::vector<std::int32_t> deletes;  // another 10%, distinct from the updated ones

    static const Workload& Get() {
        static const Workload w = Make(Rows());
        return w;
    }

  private:
    static Workload Make(std::uint32_t rows) {
        Workload w;
        std::mt19937 rng(20261218u);
        std::uniform_int_distribution<std::uint32_t> pick(1, rows);
        w.lookups.reserve(kLookups);
        for (std::uint32_t k = 0; k < kLookups; ++k) w.lookups.push_back(static_cast<std::int32_t>(pick(rng)));
        std::vector<std::int32_t> all(rows);
        std::iota(all.begin(), all.end(), 1);
        std::shuffle(all.begin(), all.end(), rng);
        const std::size_t tenth = rows / 10;
        w.updates.assign(all.begin(), all.begin() + static_cast<std::ptrdiff_t>(tenth));
        w.deletes.assign(all.begin() + static_cast<std::ptrdiff_t>(tenth),
                         all.begin() + static_cast<std::ptrdiff_t>(2 * tenth));
        return w;
    }
};

using TempDir = zbench::TempDir;

// Bytes of the regular files in the folder, journals left out (ours keeps an empty one between flushes).
inline std::uint64_t FolderBytes(const std::string& path) {
    std::uint64_t total = 0;
    DIR* dir = ::opendir(path.c_str());
    if (!dir) return 0;
    while (const dirent* entry = ::readdir(dir)) {
        const std::string name = entry->d_name;
        if (name.find("journal") != std::string::npos) continue;
        struct stat st {};
        if (::stat((path + "/" + name).c_str(), &st) == 0 && S_ISREG(st.st_mode))
            total += static_cast<std::uint64_t>(st.st_size);
    }
    ::closedir(dir);
    return total;
}

// /proc/self/io: bytes handed to write calls (wchar) and bytes the process sent towards the disk
// (write_bytes, counted once per page dirtied in the OS cache).
struct IoFigures {
    std::uint64_t wchar = 0;
    std::uint64_t writeBytes = 0;
    std::uint64_t syncs = 0;

    static IoFigures Now() {
        IoFigures f;
        f.syncs = gSyncCalls.load();
        if (FILE* in = std::fopen("/proc/self/io", "r")) {
            char key[64];
            unsigned long long value = 0;
            while (std::fscanf(in, "%63[^:]: %llu\n", key, &value) == 2) {
                if (std::strcmp(key, "wchar") == 0) f.wchar = value;
                else if (std::strcmp(key, "write_bytes") == 0) f.writeBytes = value;
            }
            std::fclose(in);
        }
        return f;
    }
    IoFigures operator-(const IoFigures& before) const {
        return IoFigures{wchar - before.wchar, writeBytes - before.writeBytes, syncs - before.syncs};
    }
};

// A line of /proc/self/status in kB (VmHWM, VmRSS); 0 when absent.
inline std::uint64_t StatusKb(const char* key) {
    FILE* in = std::fopen("/proc/self/status", "r");
    if (!in) return 0;
    char line[256];
    std::uint64_t kb = 0;
    const std::size_t keyLength = std::strlen(key);
    while (std::fgets(line, sizeof line, in))
        if (std::strncmp(line, key, keyLength) == 0 && line[keyLength] == ':') {
            kb = std::strtoull(line + keyLength + 1, nullptr, 10);
            break;
        }
    std::fclose(in);
    return kb;
}

// Peak resident memory of one side: freed heap is given back and the peak mark reset (clear_refs 5)
// when a side starts, so each side's peak counts from the resident size it started at.
class PeakMemory {
  public:
    // 0 ours, 1 SQLite.
    void Enter(int side) {
        if (side == mSide) return;
        Leave();
        ::malloc_trim(0);
        if (FILE* f = std::fopen("/proc/self/clear_refs", "w")) {
            std::fputs("5", f);
            std::fclose(f);
        }
        mSide = side;
        mBaseKb[side] = StatusKb("VmRSS");
    }
    void Leave() {
        if (mSide < 0) return;
        mPeakKb[mSide] = std::max(mPeakKb[mSide], StatusKb("VmHWM"));
        mSide = -1;
    }
    std::uint64_t PeakKb(int side) const { return mPeakKb[side]; }
    std::uint64_t GrowthKb(int side) const { return mPeakKb[side] > mBaseKb[side] ? mPeakKb[side] - mBaseKb[side] : 0; }

  private:
    int mSide = -1;
    std::uint64_t mBaseKb[2] = {0, 0};
    std::uint64_t mPeakKb[2] = {0, 0};
};

}  // namespace zroads
