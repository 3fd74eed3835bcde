// Several threads on one volume at once: reads and writes of their own embedded files and of one
// shared file, through iterators and through the files themselves, a data cache small enough to
// evict all the time, and volume flushes from another thread. Afterwards the data equals a model.
#include <gtest/gtest.h>

#include <atomic>
#include <cstring>
#include <map>
#include <mutex>
#include <random>
#include <set>
#include <string>
#include <thread>
#include <vector>

#include "JournalStub.h"
#include "Cache/Cache.h"
#include "Cache/File_Aspect_Cached.h"
#include "Exceptions/Exceptions.h"
#include "FileIterators/I_FileIterator.h"
#include "Files/File.h"
#include "Interfaces/I_RollbackJournal.h"
#include "LowLevel/Volume/VolumeOnFile/VolumeOnFile.h"

namespace brik {
namespace {

constexpr u32 kPage = 4096;
constexpr u32 kWorkers = 7;                 // and one thread that flushes
constexpr u32 kFilePages = 24;              // per file; four files against a 17-page cache
constexpr u32 kFileBytes = kFilePages * kPage;
constexpr u32 kChunk = 96;                  // not a divisor of the page: some chunks span two
constexpr u32 kChunks = kFileBytes / kChunk;
constexpr u32 kOwnFiles = 3;                // file 3 is shared by every worker
constexpr u32 kSharedFile = 3;
constexpr u32 kOpsPerWorker = 1000;
constexpr u32 kFlushes = 100;

// A journal that keeps which pages it holds, safe for several threads.
class SyncJournal : public test::JournalStub {
    BRIK_REFCOUNTED()
    BRIK_IDENTITY_TABLE(SyncJournal)

  public:
    const String& get_Name() const override { return mName; }
    bool get_HasData() const override {
        std::lock_guard<std::mutex> guard(mLock);
        return !mHave.empty();
    }
    u64 get_PageCount() const override {
        std::lock_guard<std::mutex> guard(mLock);
        return mHave.size();
    }
    bool IsPageNeeded(u8 kind, u16, u64 offset) override {
        std::lock_guard<std::mutex> guard(mLock);
        return !mHave.count({kind, offset});
    }
    void RegisterPage(I_File*, JournalItem& item) override {
        std::lock_guard<std::mutex> guard(mLock);
        mHave.insert({item.kind, item.offset});
    }
    void Flush() override { flushes.fetch_add(1); }
    void Reset() override {
        std::lock_guard<std::mutex> guard(mLock);
        mHave.clear();
    }

    std::atomic<u32> flushes{0};

  private:
    mutable std::mutex mLock;
    String mName;
    std::set<std::pair<u32, u64>> mHave;
};

struct Worker {
    u32 index;
    u32 seed;
    // file, chunk -> the byte the chunk was last filled with
    std::map<std::pair<u32, u32>, char> written;
    u32 mismatches = 0;
    std::string error;
};

void RunWorker(Worker& w, const std::vector<smart_ptr<I_File>>& files) {
    std::mt19937 engine(w.seed);
    auto rng = [&engine] { return static_cast<u32>(engine()); };
    std::vector<smart_ptr<I_FileIterator>> iterators;
    for (const smart_ptr<I_File>& f : files) iterators.push_back(MakeFileIterator(f, 1));
    const u32 own = w.index % kOwnFiles;
    std::vector<char> bytes(kChunk);
    try {
        for (u32 op = 0; op < kOpsPerWorker; ++op) {
            const u32 file = rng() % 2 == 0 ? own : kSharedFile;
            // One of this worker's chunks (chunk mod kWorkers): each writes only its own, so the
            // end state is known, while neighbouring chunks of other workers share its pages.
            const u32 chunk = (rng() % (kChunks / kWorkers)) * kWorkers + w.index;
            const u64 at = u64(chunk) * kChunk;
            const bool throughIterator = rng() % 2 == 0;
            switch (rng() % 4) {
                case 0:
                case 1: {  // write a chunk
                    const char value = static_cast<char>(1 + rng() % 255);
                    std::memset(bytes.data(), value, kChunk);
                    if (throughIterator) {
                        iterators[file]->put_Position(at);
                        iterators[file]->Write(bytes.data(), kChunk);
                    } else {
                        files[file]->Write(bytes.data(), at, kChunk);
                    }
                    w.written[{file, chunk}] = value;
                    break;
                }
                case 2: {  // read one back (a file's own Read gives the stored bytes, not the cached)
                    iterators[file]->put_Position(at);
                    iterators[file]->Read(bytes.data(), kChunk);
                    auto it = w.written.find({file, chunk});
                    const char expected = it == w.written.end() ? 0 : it->second;
                    if (bytes != std::vector<char>(kChunk, expected)) ++w.mismatches;
                    break;
                }
                default: {  // read anyone's bytes: only the traffic counts
                    const u64 any = rng() % (kFileBytes - kChunk);
                    I_FileIterator* it = iterators[rng() % files.size()].get();
                    it->put_Position(any);
                    it->Read(bytes.data(), kChunk);
                    break;
                }
            }
        }
    } catch (const xException& e) {
        w.error = "error " + std::to_string(e.get_ErrorCode());
    } catch (const std::exception& e) {
        w.error = e.what();
    }
}

std::vector<char> Expected(const std::vector<Worker>& workers, u32 file) {
    std::vector<char> bytes(kFileBytes, 0);
    for (const Worker& w : workers) {
        for (const auto& [key, value] : w.written) {
            if (key.first == file) std::memset(bytes.data() + u64(key.second) * kChunk, value, kChunk);
        }
    }
    return bytes;
}

std::vector<char> ReadFile(const smart_ptr<I_File>& f) {
    std::vector<char> bytes(kFileBytes);
    smart_ptr<I_FileIterator> it = MakeFileIterator(f, 1);
    it->Read(bytes.data(), kFileBytes);
    return bytes;
}

class StorageStress : public ::testing::TestWithParam<u32> {};

TEST_P(StorageStress, ThreadsOnOneVolumeLeaveTheDataOfTheModel) {
    const u32 seed = GetParam();
    SCOPED_TRACE("seed " + std::to_string(seed));
    Cache data(65536, 4096, 1);  // 17 pages
    Cache table(65536, 4096, 2);
    Cache map(65536, 4096, 3);
    smart_ptr<I_File> storage(new File_RAM());
    smart_ptr<SyncJournal> journal(new SyncJournal());
    smart_ptr<VolumeOnFile> volume(new VolumeOnFile(1, storage, &data, &table, &map));
    volume->put_SegmentSize(32768);
    volume->Create();
    volume->put_Journal(journal.get());

    std::vector<smart_ptr<I_File>> files;
    for (u32 i = 0; i <= kSharedFile; ++i) {
        smart_ptr<I_File> f = volume->CreateEmbeddedFile(0x5100 + i);
        f->Create();
        f->put_Length(kFileBytes, true);
        files.push_back(f);
    }
    volume->Flush();
    journal->Reset();

    std::vector<Worker> workers;
    for (u32 i = 0; i < kWorkers; ++i) workers.push_back(Worker{i, seed * 31 + i, {}, 0, {}});
    std::vector<std::thread> threads;
    for (Worker& w : workers) threads.emplace_back([&w, &files] { RunWorker(w, files); });
    std::string flushError;
    threads.emplace_back([&] {
        try {
            for (u32 i = 0; i < kFlushes; ++i) volume->Flush();
        } catch (const xException& e) {
            flushError = "error " + std::to_string(e.get_ErrorCode());
        }
    });
    for (std::thread& t : threads) t.join();

    EXPECT_EQ(flushError, "");
    for (const Worker& w : workers) {
        EXPECT_EQ(w.error, "") << "worker " << w.index;
        EXPECT_EQ(w.mismatches, 0u) << "worker " << w.index;
    }
    EXPECT_TRUE(data.Diagnoze());
    volume->Flush();
    EXPECT_EQ(data.get_DirtyPageCount(), 0u);
    for (u32 i = 0; i <= kSharedFile; ++i) EXPECT_EQ(ReadFile(files[i]), Expected(workers, i)) << "file " << i;

    // What reached the volume file alone, read back without any cache.
    for (smart_ptr<I_File>& f : files) f->Close();
    files.clear();
    volume->put_Journal(nullptr);
    volume->Close();
    smart_ptr<VolumeOnFile> plain(new VolumeOnFile(1, storage));
    plain->Open();
    for (u32 i = 0; i <= kSharedFile; ++i) {
        smart_ptr<I_File> f = plain->CreateEmbeddedFile(0x5100 + i);
        f->Open();
        ASSERT_EQ(f->get_Length(), kFileBytes);
        EXPECT_EQ(ReadFile(f), Expected(workers, i)) << "file " << i << " on disk";
        f->Close();
    }
    EXPECT_TRUE(plain->Diagnose(nullptr, 0));
    plain->Close();
}

INSTANTIATE_TEST_SUITE_P(Seeds, StorageStress, ::testing::Values(1u, 2u, 3u));

}  // namespace
}  // namespace brik
