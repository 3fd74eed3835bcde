#include "StorageDriver.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <sstream>

#include "AbandonStorage.h"
#include "Exceptions/Exceptions.h"
#include "FaultDisk.h"
#include "Files/Location.h"
#include "Interfaces/I_Volume.h"

namespace brik::test {

smart_ptr<I_Location> StorageDriver::Location() const {
    return smart_ptr<I_Location>(CreateDiskLocation(mPath.c_str()));
}

void StorageDriver::Create(const StorageConfig& config) {
    mStorage = smart_ptr<DbStorage>(new DbStorage(nullptr, 1));
    mStorage->put_Location(Location());
    mStorage->put_Mode(config.mode);
    mStorage->put_SegmentSize(config.segmentSize);
    mStorage->put_IsForeignByteOrder(config.foreignByteOrder);
    mStorage->Create();
    mJournal = StartJournal(CreateRollbackJournal(mStorage.get()));
}

bool StorageDriver::Open() {
    mStorage = smart_ptr<DbStorage>(new DbStorage(nullptr, 1));
    mStorage->put_Location(Location());
    try {
        mStorage->Open();
        smart_ptr<RollbackJournal> journal = CreateRollbackJournal(mStorage.get());
        bool restored = RestoreFromJournal(journal.get());
        if (restored) {
            for (u16 slot = kSlotDescription; slot < kSlotTemporary; ++slot)
                if (mStorage->IsOwnVolume(slot)) mStorage->get_Volume(slot)->Reload();
        }
        mJournal = StartJournal(journal);
        return restored;
    } catch (...) {
        mJournal = nullptr;
        mStorage = nullptr;
        throw;
    }
}

void StorageDriver::Flush() {
    for (auto& entry : mFiles) entry.second.iterator->Flush();
    FlushDatabaseStorage(mStorage.get(), mJournal.get());
}

void StorageDriver::CloseFiles() {
    for (auto& entry : mFiles) {
        entry.second.iterator->Flush();
        entry.second.iterator = nullptr;
        entry.second.file->Close();
    }
    mFiles.clear();
}

void StorageDriver::Close() {
    try {
        CloseFiles();
        if (mJournal) StopJournal(mJournal.get());
        mJournal = nullptr;
        mStorage->Close();
        mStorage = nullptr;
    } catch (...) {
        // A storage stopped by a lost write still closes, writing nothing; its journal stays
        // for the next open. The error goes on to the caller.
        if (!mStorage || !mStorage->get_IsFailed()) throw;
        Abandon();
        throw;
    }
}

void StorageDriver::Abandon() {
    for (auto& entry : mFiles) {
        try {
            entry.second.iterator = nullptr;
            entry.second.file->Close();
        } catch (...) {
        }
    }
    mFiles.clear();
    test::AbandonStorage(mStorage, mJournal);
}

bool StorageDriver::Exists(u16 slot, u64 name) {
    if (mFiles.count(name)) return true;
    return mStorage->get_Volume(slot)->CreateEmbeddedFile(name)->get_Exists();
}

I_FileIterator* StorageDriver::File(u16 slot, u64 name, bool create) {
    auto it = mFiles.find(name);
    if (it != mFiles.end()) return it->second.iterator.get();
    smart_ptr<I_File> file = mStorage->get_Volume(slot)->CreateEmbeddedFile(name);
    if (file->get_Exists()) file->Open();
    else if (create) file->Create();
    else return nullptr;
    OpenFile open{file, MakeFileIterator(file, 1)};
    if (!open.iterator) throw xFeatureError(0xA000, "no file iterator");
    return mFiles.emplace(name, std::move(open)).first->second.iterator.get();
}

std::vector<u8> StorageDriver::ReadAll(u16 slot, u64 name) {
    I_FileIterator* it = File(slot, name, false);
    if (!it) return {};
    std::vector<u8> bytes(it->get_File()->get_Length());
    if (!bytes.empty()) {
        it->put_Position(0);
        u32 done = it->Read(reinterpret_cast<char*>(bytes.data()), static_cast<u32>(bytes.size()));
        bytes.resize(done);
    }
    return bytes;
}

void StorageDriver::Write(u16 slot, u64 name, u64 position, const std::vector<u8>& bytes) {
    I_FileIterator* it = File(slot, name, true);
    it->put_Position(position);
    it->Write(reinterpret_cast<const char*>(bytes.data()), static_cast<u32>(bytes.size()));
}

void StorageDriver::Truncate(u16 slot, u64 name, u64 length) {
    // As logical files do it: the iterator lets go of what lies past the end, then the file shrinks.
    I_FileIterator* it = File(slot, name, true);
    it->put_Length(length);
    it->get_File()->put_Length(length, true);
}

void StorageDriver::Delete(u16 slot, u64 name) {
    auto it = mFiles.find(name);
    smart_ptr<I_File> file;
    if (it != mFiles.end()) {
        file = it->second.file;
        it->second.iterator->Flush();
        mFiles.erase(it);
        file->Close();
    } else {
        file = mStorage->get_Volume(slot)->CreateEmbeddedFile(name);
    }
    file->ThrowOut();
}

ModelState Observe(StorageDriver& db, const std::map<u64, u16>& everNamed) {
    ModelState state;
    for (const auto& [name, slot] : everNamed) {
        if (!db.Exists(slot, name)) continue;
        state[name] = ModelFile{slot, db.ReadAll(slot, name)};
    }
    return state;
}

std::string Difference(const ModelState& expected, const ModelState& actual) {
    std::ostringstream out;
    for (const auto& [name, file] : expected) {
        auto it = actual.find(name);
        if (it == actual.end()) {
            out << "file " << std::hex << name << std::dec << " is missing; ";
            continue;
        }
        const auto& a = it->second.bytes;
        const auto& e = file.bytes;
        if (a == e) continue;
        size_t i = 0;
        while (i < a.size() && i < e.size() && a[i] == e[i]) ++i;
        out << "file " << std::hex << name << std::dec << ": length " << a.size() << " (expected " << e.size()
            << "), first difference at " << i << "; ";
    }
    for (const auto& entry : actual)
        if (!expected.count(entry.first)) out << "file " << std::hex << entry.first << std::dec << " should not exist; ";
    return out.str();
}

// ---------------------------------------------------------------- workload

std::vector<u8> Workload::RandomBytes(u32 n) {
    std::vector<u8> bytes(n);
    // Runs of one value make torn and misplaced pages easy to spot.
    u8 value = static_cast<u8>(mRng());
    for (u32 i = 0; i < n; ++i) {
        if (i % 256 == 0) value = static_cast<u8>(mRng() | 1);
        bytes[i] = value;
    }
    return bytes;
}

u64 Workload::PickFile() {
    if (mCurrent.empty()) {
        u64 name = EmbeddedName(mNextTable++, 3, 0);
        u16 slot = static_cast<u16>(mRng() % 3);
        mEverNamed[name] = slot;
        mDb.File(slot, name, true);
        mCurrent[name] = ModelFile{slot, {}};
        return name;
    }
    auto it = mCurrent.begin();
    std::advance(it, static_cast<long>(mRng() % mCurrent.size()));
    return it->first;
}

void Workload::DoFlush(bool reopen) {
    mCandidate = mCurrent;
    mInFlush = true;
    const bool crashedBefore = mDisk && mDisk->get_Crashed();
    if (reopen) mDb.Close();
    else mDb.Flush();
    if (mDisk && !crashedBefore && mDisk->get_Crashed()) {
        mCrashInFlush = true;
        mBeforeCrashedFlush = mFlushed;
    }
    mFlushed = mCandidate;
    mInFlush = false;
    if (reopen) mDb.Open();
}

void Workload::Close() {
    mCandidate = mCurrent;
    mInFlush = true;
    mDb.Close();
    mFlushed = mCandidate;
    mInFlush = false;
}

std::vector<ModelState> Workload::Acceptable() const {
    if (mInFlush) return {mFlushed, mCandidate};
    if (mCrashInFlush) return {mBeforeCrashedFlush, mFlushed};
    return {mFlushed};
}

void Workload::Populate(u32 files) {
    for (u32 i = 0; i < files; ++i) {
        u64 name = EmbeddedName(mNextTable++, 3, 0);
        u16 slot = static_cast<u16>(i % 3);
        mEverNamed[name] = slot;
        std::vector<u8> bytes = RandomBytes(1 + static_cast<u32>(mRng() % 20000));
        mDb.Write(slot, name, 0, bytes);
        mCurrent[name] = ModelFile{slot, bytes};
    }
    DoFlush(false);
}

Workload::Kind Workload::Step(bool mayFlush) {
    Kind kind = DoStep(mayFlush);
    if (mTrace) {
        static const char* const kNames[] = {"write", "truncate", "create", "delete", "flush", "reopen", "verify"};
        std::fprintf(stderr, "step %s%s\n", kNames[kind], mDisk && mDisk->get_Crashed() ? " (crashed)" : "");
    }
    return kind;
}

Workload::Kind Workload::DoStep(bool mayFlush) {
    u32 r = static_cast<u32>(mRng() % 100);
    if (r < 45) {
        u64 name = PickFile();
        ModelFile& f = mCurrent[name];
        u64 position = mRng() % (f.bytes.size() + 1);
        std::vector<u8> bytes = RandomBytes(1 + static_cast<u32>(mRng() % mMaxWrite));
        mDb.Write(f.slot, name, position, bytes);
        if (f.bytes.size() < position + bytes.size()) f.bytes.resize(position + bytes.size());
        std::copy(bytes.begin(), bytes.end(), f.bytes.begin() + static_cast<long>(position));
        return kWrite;
    }
    if (r < 55) {
        u64 name = PickFile();
        ModelFile& f = mCurrent[name];
        u64 length = mRng() % (f.bytes.size() + 1);
        mDb.Truncate(f.slot, name, length);
        f.bytes.resize(length);
        return kTruncate;
    }
    if (r < 62 && mCurrent.size() < 6) {
        u64 name = EmbeddedName(mNextTable++, 3, 0);
        u16 slot = static_cast<u16>(mRng() % 3);
        mEverNamed[name] = slot;
        mDb.File(slot, name, true);
        mCurrent[name] = ModelFile{slot, {}};
        return kCreate;
    }
    if (r < 67 && mCurrent.size() > 1) {
        u64 name = PickFile();
        if (mTrace) std::fprintf(stderr, "delete %llx in slot %u\n", static_cast<unsigned long long>(name), mCurrent[name].slot);
        mDb.Delete(mCurrent[name].slot, name);
        mCurrent.erase(name);
        return kDelete;
    }
    if (r < 82 && mayFlush) {
        DoFlush(false);
        return kFlush;
    }
    if (r < 86 && mayFlush) {
        DoFlush(true);
        return kReopen;
    }
    u64 name = PickFile();
    const ModelFile& f = mCurrent[name];
    ModelState one{{name, f}};
    ModelState seen{{name, ModelFile{f.slot, mDb.ReadAll(f.slot, name)}}};
    std::string difference = Difference(one, seen);
    EXPECT_TRUE(difference.empty()) << "reading back before any crash: " << difference;
    return kVerify;
}

}  // namespace brik::test
