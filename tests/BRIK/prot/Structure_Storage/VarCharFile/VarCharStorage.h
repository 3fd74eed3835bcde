// A var-char file and its reference file over storage of one kind, for the file tests.
#pragma once

#include "ScratchFolder.h"
#include "StorageKind.h"

#include <cstdlib>
#include <map>
#include <ostream>
#include <set>
#include <string>

#include "Aspects/I_AspectHost.h"
#include "Cache/Cache.h"
#include "Cache/File_Aspect_ByteSwapped.h"
#include "Files/File.h"
#include "LogicalFile/LogicalFile.h"
#include "LowLevel/Volume/VolumeOnFile/VolumeOnFile.h"
#include "Structure_Storage/VarCharFile/VarCharFile.h"
#include "Structure_Storage/VarCharFile/VarChar_ByteSwapper.h"

namespace brik::varchar_testing {

// In memory, on disk, or embedded in a volume with a small page cache, in the machine's byte
// order or the other one (pages then pass through the var-char byte swapper).
using test::Held;
using test::operator<<;

inline constexpr u64 kValueName = 0x0300000007ull;
inline constexpr u64 kRefName = 0x0C00000007ull;
// 17 pages: small enough that the tests' files do not fit and pages get evicted.
inline constexpr u32 kSmallCache = 65536;

// Both files, created.
struct VarCharOn {
    Held held;
    Cache cache{kSmallCache, 4096, 1};
    // In memory where the machine has it, so that the many flushes of these tests cost little.
    test::ScratchFolder dir{"zvarchar"};
    smart_ptr<VolumeOnFile> volume;
    smart_ptr<I_File> valueStorage;
    smart_ptr<I_File> refStorage;
    smart_ptr<VarCharFile> file;
    smart_ptr<LogicalFile_Imp> ref;

    explicit VarCharOn(Held kind) : held(kind) {
        switch (held) {
            case Held::Ram:
                valueStorage = smart_ptr<I_File>(new File_RAM());
                refStorage = smart_ptr<I_File>(new File_RAM());
                break;
            case Held::Disk:
                valueStorage = smart_ptr<I_File>(CreateFile((dir / "values.bin").c_str()));
                refStorage = smart_ptr<I_File>(CreateFile((dir / "refs.bin").c_str()));
                break;
            case Held::Embedded:
            case Held::EmbeddedForeign:
            case Held::Cached:
            case Held::CachedForeign:
                volume = test::NewVolume(1, smart_ptr<I_File>(CreateFile((dir / "v.vol").c_str())), 4096,
                                         test::IsForeign(held), &cache);
                valueStorage = volume->CreateEmbeddedFile(kValueName);
                refStorage = volume->CreateEmbeddedFile(kRefName);
                break;
        }
        file = new VarCharFile(valueStorage);
        AttachSwapper();
        ref = MakeLogicalFileOnRAM(refStorage);
        file->put_RefFile(ref.get());
        file->put_FieldID(7);
        file->put_FieldName(String("notes"));
        file->Create();
        ref->Create();
    }
    ~VarCharOn() {
        // Close what is open; a test that closed itself leaves nothing to do.
        try {
            if (file && file->get_IsOpen()) file->Close();
            if (ref && ref->get_IsOpen()) ref->Close();
            file = nullptr;
            ref = nullptr;
            valueStorage = nullptr;
            refStorage = nullptr;
            if (volume && volume->get_IsOpen()) volume->Close();
        } catch (...) {
        }
    }

    // The byte-swap aspect on the value file's storage, as the var-char storage sets it up.
    void AttachSwapper() {
        if (!test::IsForeign(held)) return;
        auto* host = QueryInterfaceAs<I_AspectHost>(valueStorage.get(), iid::I_AspectHost);
        smart_ptr<I_Page_ByteSwapper> swapper(new VarChar_ByteSwapper(file.get()));
        new File_Aspect_ByteSwapped(host, swapper);
    }

    // Closes both and opens them again through new objects over the same storage.
    void Reopen() {
        file->Close();
        ref->Close();
        if (volume) {
            valueStorage = volume->CreateEmbeddedFile(kValueName);
            refStorage = volume->CreateEmbeddedFile(kRefName);
        }
        file = new VarCharFile(valueStorage);
        AttachSwapper();
        ref = MakeLogicalFileOnRAM(refStorage);
        file->put_RefFile(ref.get());
        file->Open();
        ref->Open();
        file->InitOnOpen();
    }

    std::string Read(REC_ID r) {
        file->LoadPageFor(r);
        std::string out(4096, '\0');
        out.resize(file->get_CurrentPage()->Read(r, out.data(), static_cast<u32>(out.size())));
        return out;
    }
    void Write(REC_ID r, const std::string& value) {
        file->WriteRecord(r, value.data(), static_cast<u32>(value.size()));
    }
    std::vector<u32> RefEntries() const {
        std::vector<u32> out;
        for (u32 i = 0; i < file->get_RefEntryCount(); ++i) out.push_back(file->get_RefEntry(i));
        return out;
    }
};

// Records 1..count, all present but the deleted ones (kept as a list: tables of millions of
// records stay cheap).
struct FakeTable : VarCharTable {
    std::set<REC_ID> deleted;
    u32 count = 0;
    u32 get_RecordCount() const override { return count; }
    bool HasRecord(REC_ID id) const override { return id >= 1 && id <= count && deleted.count(id) == 0; }
    static FakeTable All(u32 n) {
        FakeTable t;
        t.count = n;
        return t;
    }
};

}  // namespace brik::varchar_testing
