// Values of a var-char file (a page file with a reference file) on embedded files of a database
// with its journal: after every simulated crash the values read back are a flushed state's.
#include <gtest/gtest.h>

#include <random>
#include <string>
#include <vector>

#include "Aspects/I_AspectHost.h"
#include "Cache/File_Aspect_ByteSwapped.h"
#include "CrashLoop.h"
#include "Exceptions/Exceptions.h"
#include "FaultDisk.h"
#include "LogicalFile/LogicalFile.h"
#include "ScratchFolder.h"
#include "StorageDriver.h"
#include "Structure_Storage/VarCharFile/VarCharFile.h"
#include "Structure_Storage/VarCharFile/VarChar_ByteSwapper.h"

namespace brik::test {
namespace {

constexpr u64 kValueName = 0x0300000007ull;  // table 7, kind 3
constexpr u64 kRefName = 0x0C00000007ull;    // table 7, kind 12
constexpr u32 kSteps = 40;
constexpr u32 kIterations = 150;

using Values = std::vector<std::string>;  // value of record r at r - 1

struct AllRecords : VarCharTable {
    u32 count = 0;
    u32 get_RecordCount() const override { return count; }
    bool HasRecord(REC_ID id) const override { return id >= 1 && id <= count; }
};

// The var-char file of one field, made and opened as the field's storage does it.
struct Field {
    smart_ptr<VarCharFile> file;
    smart_ptr<LogicalFile_Imp> ref;

    void Attach(StorageDriver& db, bool create) {
        smart_ptr<I_Volume> volume = db.Storage()->get_Volume(kSlotData);
        smart_ptr<I_File> values = volume->CreateEmbeddedFile(kValueName);
        file = smart_ptr<VarCharFile>(new VarCharFile(values));
        if (volume->get_NeedByteSwap()) {
            auto* host = QueryInterfaceAs<I_AspectHost>(values.get(), iid::I_AspectHost);
            new File_Aspect_ByteSwapped(host, smart_ptr<I_Page_ByteSwapper>(new VarChar_ByteSwapper(file.get())));
        }
        ref = smart_ptr<LogicalFile_Imp>(new LogicalFile_Imp(volume->CreateEmbeddedFile(kRefName), 1));
        file->put_RefFile(ref.get());
        file->put_FieldID(7);
        file->put_FieldName(String("notes"));
        if (create) {
            file->Create();
            ref->Create();
        } else {
            file->Open();
            ref->Open();
            file->InitOnOpen();
        }
    }
    void Flush() {
        file->Flush();
        ref->Flush();
    }
    void Detach() {
        try {
            if (file && file->get_IsOpen()) file->Close();
            if (ref && ref->get_IsOpen()) ref->Close();
        } catch (...) {
        }
        file = nullptr;
        ref = nullptr;
    }
    std::string Read(REC_ID r) {
        file->LoadPageFor(r);
        std::string out(VarCharFile::kMaxValueLength + 1, '\0');
        out.resize(file->get_CurrentPage()->Read(r, out.data(), static_cast<u32>(out.size())));
        return out;
    }
};

std::string Value(std::mt19937_64& rng) {
    // Mostly short, now and then up to the longest value a page takes.
    const u32 length = rng() % 8 == 0 ? static_cast<u32>(rng() % (VarCharFile::kMaxValueLength + 1))
                                      : static_cast<u32>(rng() % 300);
    return std::string(length, static_cast<char>('a' + rng() % 26));
}

struct ValueRun {
    Values flushed, current, candidate;
    bool inFlush = false;
    bool crashInFlush = false;
    Values beforeCrashedFlush;
};

// Writes values at random records (appending past the end too), flushing now and then.
void Work(StorageDriver& db, Field& field, std::mt19937_64& rng, ValueRun& run, const FaultDisk* disk, u32 steps) {
    for (u32 i = 0; i < steps && !(disk && disk->get_Crashed()); ++i) {
        if (rng() % 6 == 0) {
            run.candidate = run.current;
            run.inFlush = true;
            const bool before = disk && disk->get_Crashed();
            field.Flush();
            db.Flush();
            if (disk && !before && disk->get_Crashed()) {
                run.crashInFlush = true;
                run.beforeCrashedFlush = run.flushed;
            }
            run.flushed = run.candidate;
            run.inFlush = false;
            continue;
        }
        const REC_ID r = 1 + static_cast<REC_ID>(rng() % (run.current.size() + 3));
        const std::string v = Value(rng);
        field.file->WriteRecord(r, v.data(), static_cast<u32>(v.size()));
        if (run.current.size() < r) run.current.resize(r);
        run.current[r - 1] = v;
    }
}

std::vector<Values> Acceptable(const ValueRun& run) {
    if (run.inFlush) return {run.flushed, run.candidate};
    if (run.crashInFlush) return {run.beforeCrashedFlush, run.flushed};
    return {run.flushed};
}

StorageConfig ConfigFor(u64 seed) {
    StorageConfig c;
    c.mode = seed % 3 == 0 ? 1 : 4;
    c.segmentSize = seed % 2 ? 4096 : 32768;
    c.foreignByteOrder = seed % 5 == 0;
    return c;
}

u64 CountChanges(const std::string& folder, u64 seed) {
    FaultDisk disk(folder + "/", seed);
    disk.Install();
    StorageDriver db(folder + "/vc.zdb");
    db.Create(ConfigFor(seed));
    Field field;
    field.Attach(db, true);
    std::mt19937_64 rng(seed);
    ValueRun run;
    Work(db, field, rng, run, nullptr, 5);
    field.Flush();
    db.Flush();
    const u64 start = disk.get_MutationCount();
    Work(db, field, rng, run, nullptr, kSteps);
    return disk.get_MutationCount() - start;
}

TEST(CrashSafety, VarCharValuesSurviveEveryCrash) {
    ScratchFolder folder;
    const std::string path = folder / "vc.zdb";
    CrashLoop loop;
    loop.iterations = kIterations;
    loop.maxFailures = 3;
    loop.Run([&](u64 seed) {
        const u64 changes = CountChanges(folder.path(), seed);
        const u64 crashAt = 1 + std::mt19937_64(seed * 31 + 7)() % (changes + 1);
        SCOPED_TRACE("seed " + std::to_string(seed) + ", crash at change " + std::to_string(crashAt));
        FaultDisk disk(folder.path() + "/", seed);
        disk.Install();
        std::vector<Values> acceptable;
        {
            StorageDriver db(path);
            db.Create(ConfigFor(seed));
            Field field;
            field.Attach(db, true);
            std::mt19937_64 rng(seed);
            ValueRun run;
            Work(db, field, rng, run, nullptr, 5);
            field.Flush();
            db.Flush();
            run.flushed = run.current;
            disk.CrashAtOperation(crashAt);
            Work(db, field, rng, run, &disk, kSteps);
            if (!disk.get_Crashed()) disk.CrashNow();
            acceptable = Acceptable(run);
            field.Detach();
            db.Abandon();
        }
        disk.Restart();
        try {
            StorageDriver db(path);
            db.Open();
            Field field;
            field.Attach(db, false);
            // The file must hold one of the states: its values, and no more records than it had.
            bool valuesMatch = false;
            bool sound = false;
            std::string detail;
            for (const Values& expected : acceptable) {
                bool same = true;
                for (REC_ID r = 1; r <= expected.size() && same; ++r) {
                    if (field.Read(r) != expected[r - 1]) {
                        same = false;
                        if (detail.empty()) detail = "record " + std::to_string(r) + " differs";
                    }
                }
                if (!same) continue;
                valuesMatch = true;
                AllRecords table;
                table.count = static_cast<u32>(expected.size());
                sound = sound || field.file->Diagnose(nullptr, 0, &table, static_cast<u16>(VarCharFile::kMaxValueLength));
            }
            EXPECT_TRUE(valuesMatch) << "not a flushed state: " << detail;
            EXPECT_TRUE(!valuesMatch || sound) << "the values are right but the file does not pass its self-check";
            field.Detach();
            db.Close();
        } catch (xException& e) {
            const String message = e.get_ErrorString();
            const char* text = message.getBufferUtf8();
            ADD_FAILURE() << "reopening after the crash failed: error " << std::hex << e.get_ErrorCode() << std::dec
                          << " " << (text ? text : "");
        }
        return true;
    });
}

}  // namespace
}  // namespace brik::test
