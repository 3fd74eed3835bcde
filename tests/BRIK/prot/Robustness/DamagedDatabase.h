// A sample database on disk and the damage done to copies of its files, for the tests that reopen a
// damaged database: whatever the bytes, the open and the workload after it end normally or with an
// xException - never a sanitizer report, a crash, an abort, an endless loop or a bad_alloc.
#pragma once

#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <iostream>
#include <map>
#include <new>
#include <random>
#include <string>
#include <vector>

#include "Exceptions/Exceptions.h"
#include "FieldHelpers/FieldHelpers.h"
#include "FileBytes.h"
#include "Files/Location.h"
#include "Properties/Properties.h"
#include "ScratchFolder.h"
#include "Sets/I_Set.h"
#include "Sets/Range.h"
#include "Sets/RowSet.h"
#include "Streams/Streams.h"
#include "Structure/Database/CreateDatabase.h"
#include "Structure/Database/Database.h"
#include "Structure/Fields/Field_Imp.h"
#include "Structure/Fields/ZField_Blob.h"
#include "Structure/Links/Link2Ex_Imp/Link2Ex_Imp.h"
#include "Structure/Tables/Table.h"
#include "Interfaces/I_FldStorage.h"
#include "Interfaces/I_TableStorage.h"
#include "Values/I_Value.h"

namespace brik::test {

using FolderFiles = std::map<std::string, std::vector<u8>>;

inline constexpr const char* kSampleName = "s.zdb";

inline smart_ptr<I_Database> DatabaseObjectAt(const std::string& path) {
    smart_ptr<I_Database> db = CreateDatabase(kStorage_Default, false);
    db->put_Location(smart_ptr<I_Location>(CreateDiskLocation(path.c_str())));
    return db;
}

inline FolderFiles FilesOf(const std::string& folder) {
    FolderFiles files;
    for (const auto& entry : std::filesystem::directory_iterator(folder))
        if (entry.is_regular_file()) files[entry.path().filename().string()] = ReadAll(entry.path().string());
    return files;
}

inline void PutFiles(const std::string& folder, const FolderFiles& files) {
    for (const auto& [name, bytes] : files) WriteAll(folder + "/" + name, bytes);
}

inline Field_Imp* FieldOf(Table* t, const char* name) {
    return dynamic_cast<Field_Imp*>(t->get_Field(String(name)).get());
}

// Table "people": an indexed unique Long, an indexed VarChar, a Text, a BLOB, a Double; table "pets":
// an indexed Long, a VarChar, an object pointer into people; a binary link "owns" (people One, pets
// Many). Some hundreds of records, some deleted, all flushed and closed.
inline FolderFiles MakeSampleDatabase(const std::string& folder, u16 mode, u32 segment, bool bigEndian) {
    smart_ptr<I_Database> db = DatabaseObjectAt(folder + "/" + kSampleName);
    db->put_Mode(mode);
    db->put_BigEndian(bigEndian);
    db->put_SegmentSize(segment);
    db->Create();
    smart_ptr<I_Table> people = db->CreateTable(String("people"), kTblPermanent, kStorage_Default, 0);
    CreateNumericField(people, String("id"), kTypeLong, kFldIndexed | kFldUnique, String());
    CreateVarCharField(people, String("name"), 300, kFldIndexed | kFldNullable, String());
    CreateTextField(people, String("notes"), 512, kFldNullable, String());
    CreateBLOBField(people, String("data"), 1024, kFldNullable);
    CreateDoubleField(people, String("score"), kFldIndexed, String(), 0, 0);
    smart_ptr<I_Table> pets = db->CreateTable(String("pets"), kTblPermanent, kStorage_Default, 0);
    CreateNumericField(pets, String("k"), kTypeLong, kFldIndexed, String());
    CreateVarCharField(pets, String("tag"), 40, kFldNullable, String());
    CreateObjectPtr(pets, String("owner"), people, kOnDelete_SetNull, kFldNullable, String("pet_owner"));
    smart_ptr<I_PropertyContainer> owns = Create_Binary_Link_Properties(
        people, pets, kLinkSide_One, kLinkSide_Many, kOnDelete_SetNull, kStorage_Default, kLinkStorage_Ordinary);
    dynamic_cast<Database_imp*>(db.get())->CreateLink(String("owns"), kBinaryLink, owns.get(), false, 1);

    std::mt19937 rng(7);
    auto* p = dynamic_cast<Table*>(people.get());
    for (i32 i = 1; i <= 300; ++i) {
        p->SetBlank(kForAdd);
        FieldOf(p, "id")->get_Value(kForAdd)->put_Long(i * 3);
        FieldOf(p, "name")->get_Value(kForAdd)->put_String(String(("person " + std::to_string(i * 13 % 97)).c_str()));
        const std::string notes(static_cast<size_t>(rng() % (i % 5 == 0 ? 3000 : 80)), static_cast<char>('a' + i % 26));
        FieldOf(p, "notes")->get_Value(kForAdd)->put_String(String(notes.c_str()));
        std::string blob(static_cast<size_t>(rng() % (i % 4 == 0 ? 5000 : 200)), '\0');
        for (char& c : blob) c = static_cast<char>(rng());
        dynamic_cast<ZBlob*>(FieldOf(p, "data"))->WriteData(blob.data(), static_cast<u32>(blob.size()));
        FieldOf(p, "score")->get_Value(kForAdd)->put_Double(static_cast<double>(i % 50) / 4.0);
        p->AddRecord();
    }
    auto* q = dynamic_cast<Table*>(pets.get());
    auto* link = dynamic_cast<Link2Ex_Imp*>(db->get_Link(String("owns")).get());
    for (i32 i = 1; i <= 200; ++i) {
        q->SetBlank(kForAdd);
        FieldOf(q, "k")->get_Value(kForAdd)->put_Long(i % 60);
        if (i % 7 == 0) FieldOf(q, "tag")->put_IsNull(true, kForAdd);
        else FieldOf(q, "tag")->get_Value(kForAdd)->put_String(String(("tag" + std::to_string(i)).c_str()));
        if (i % 3 != 0) FieldOf(q, "owner")->get_Value(kForAdd)->put_ULong(static_cast<u32>(1 + i % 300));
        else FieldOf(q, "owner")->put_IsNull(true, kForAdd);
        const REC_ID r = q->AddRecord();
        if (i % 2 == 0) link->LinkRecords({static_cast<REC_ID>(1 + i % 250), r});
    }
    for (REC_ID r = 10; r <= 300; r += 29) p->DeleteRecord(r);
    for (REC_ID r = 5; r <= 200; r += 41) q->DeleteRecord(r);
    db->Flush();
    db->Close();
    return FilesOf(folder);
}

// ---- damage

struct Damage {
    std::string file;
    u64 offset = 0;
    u64 length = 0;
    int kind = 0;  // 0 one byte, 1 a run of random bytes, 2 a page of random bytes, 3 a page of zeros,
                   // 4 an aligned u32 made an edge value (a count or an offset gone wrong)
};

inline std::string Describe(const std::vector<Damage>& damage) {
    static const char* const kKinds[] = {"byte", "run", "random page", "zero page", "number"};
    std::string text;
    for (const Damage& d : damage)
        text += std::string(kKinds[d.kind]) + " at " + d.file + "+" + std::to_string(d.offset) + " (" +
                std::to_string(d.length) + ") ";
    return text;
}

// One to eight damages over the files (those for which keep() answers true), chosen by the seed:
// half of them inside the first 64 KB of a file, where headers, maps and inventories live.
template <class Keep>
std::vector<Damage> DamageFiles(FolderFiles& files, u64 seed, Keep keep) {
    std::mt19937_64 rng(seed);
    std::vector<std::string> names;
    for (const auto& [name, bytes] : files)
        if (!bytes.empty() && keep(name)) names.push_back(name);
    std::vector<Damage> done;
    if (names.empty()) return done;
    const u64 count = 1 + rng() % 8;
    for (u64 i = 0; i < count; ++i) {
        Damage d;
        d.file = names[rng() % names.size()];
        std::vector<u8>& bytes = files[d.file];
        const u64 size = bytes.size();
        const u64 span = rng() % 2 == 0 ? std::min<u64>(size, 65536) : size;
        d.kind = static_cast<int>(rng() % 5);
        if (d.kind == 4) {
            if (size < 4) continue;
            d.offset = (rng() % (span - 3)) / 4 * 4;
            d.length = 4;
            u32 v = 0;
            std::memcpy(&v, &bytes[d.offset], 4);
            static const u32 kEdges[] = {0, 1, 0xFFFFFFFF, 0x7FFFFFFF, 0x80000000, 0x00100000, 0x01000000, 0xFFFF};
            const u64 pick = rng() % 12;
            if (pick < 8) v = kEdges[pick];
            else if (pick == 8) v += 1;
            else if (pick == 9) v -= 1;
            else if (pick == 10) v = __builtin_bswap32(v);
            else v ^= 1u << (rng() % 32);
            std::memcpy(&bytes[d.offset], &v, 4);
        } else if (d.kind <= 1) {
            d.offset = rng() % span;
            d.length = d.kind == 0 ? 1 : std::min<u64>(size - d.offset, 2 + rng() % 63);
            for (u64 k = 0; k < d.length; ++k) bytes[d.offset + k] = static_cast<u8>(rng());
            if (d.kind == 0 && bytes[d.offset] == files[d.file][d.offset]) bytes[d.offset] ^= 0x5A;
        } else {
            d.offset = (rng() % span) / 4096 * 4096;
            d.length = std::min<u64>(size - d.offset, 4096);
            for (u64 k = 0; k < d.length; ++k) bytes[d.offset + k] = d.kind == 2 ? static_cast<u8>(rng()) : 0;
        }
        done.push_back(d);
    }
    return done;
}

// ---- the workload over a damaged copy

// What a run met: the xExceptions it ended steps with (code 0 for none), in step order.
struct RunReport {
    bool opened = false;
    bool sound = false;  // what the diagnose answered
    std::string diagnosis;
    std::vector<u32> errors;
};

class DamagedRun {
  public:
    explicit DamagedRun(std::string path) : mPath(std::move(path)) {}

    RunReport Run() {
        mDb = DatabaseObjectAt(mPath);
        if (!Step([&] { mDb->Open(); })) {
            Drop();
            return mReport;
        }
        mReport.opened = true;
        Step([&] { ReadEveryRecord(); });
        Step([&] { SearchIndexes(); });
        Step([&] { FollowLink(); });
        Step([&] { Diagnose(); });
        Step([&] { Change(); });
        Step([&] { mDb->Flush(); });
        if (!Step([&] { mDb->Close(); })) Drop();
        mDb = nullptr;
        return mReport;
    }

  private:
    // An xException ends the step; anything else is a fault of the code under test.
    template <class Fn>
    bool Step(Fn fn) {
        try {
            fn();
            mReport.errors.push_back(0);
            return true;
        } catch (xException& x) {
            mReport.errors.push_back(x.get_ErrorCode());
            if (std::getenv("ZELORA_CORRUPT_TRACE"))
                std::cerr << "  step " << mReport.errors.size() << ": 0x" << std::hex << x.get_ErrorCode() << std::dec
                          << " " << x.get_ErrorString().getBufferUtf8() << std::endl;
        } catch (const std::bad_alloc&) {
            ADD_FAILURE() << "std::bad_alloc: a garbage size reached an allocation";
        } catch (const std::exception& e) {
            ADD_FAILURE() << "not an xException: " << e.what();
        } catch (...) {
            ADD_FAILURE() << "not an xException";
        }
        return false;
    }
    void Drop() {
        if (!mDb) return;
        try {
            mDb->Close();
        } catch (const xException&) {
        }
        mDb = nullptr;
    }

    Table* TableAt(u32 i) const { return dynamic_cast<Table*>(mDb->get_Table(i).get()); }

    // Every field of every record, as text; BLOBs read whole.
    void ReadEveryRecord() {
        for (u32 i = 1; i <= mDb->get_TableCount(); ++i) {
            Table* t = TableAt(i);
            if (!t) continue;
            I_TableStorage* storage = t->get_TableStorage();
            const u32 physical = storage->get_PhysicalRecordCount();
            for (REC_ID r = 1; r <= physical && r <= 100000; ++r) {
                if (!storage->get_RecordExists(r)) continue;
                if (!t->put_RecID(r)) continue;
                for (u16 f = 1; f <= t->get_FieldCount(); ++f) {
                    auto* field = dynamic_cast<Field_Imp*>(t->get_Field(f).get());
                    if (!field || field->get_IsNull()) continue;
                    if (auto* blob = dynamic_cast<ZBlob*>(field)) {
                        std::vector<char> bytes(std::min<u32>(blob->get_DataSize(), 1u << 20));
                        if (!bytes.empty()) blob->ReadData(bytes.data(), static_cast<u32>(bytes.size()));
                    }
                    (void)field->get_Value()->get_String();
                }
            }
        }
    }

    // Each indexed field: a value of a live record found again, a range, the nulls.
    void SearchIndexes() {
        for (u32 i = 1; i <= mDb->get_TableCount(); ++i) {
            Table* t = TableAt(i);
            if (!t) continue;
            for (u16 f = 1; f <= t->get_FieldCount(); ++f) {
                auto* field = dynamic_cast<Field_Imp*>(t->get_Field(f).get());
                if (!field || !field->get_Indexed()) continue;
                smart_ptr<I_Value> probe = field->get_Value()->Clone(true);
                Count(field->FindValue(probe, nullptr, 0));
                Count(field->FindRange(smart_ptr<Range>(new Range(true, probe, nullptr, true)), nullptr, 0));
                Count(field->FindNulls(nullptr, 0));
                Count(field->FindNotNulls(nullptr, 0));
            }
        }
    }
    static void Count(const smart_ptr<I_RowSet>& rows) {
        if (!rows) return;
        smart_ptr<I_SetIterator> it = rows->MakeNewIterator();
        u32 seen = 0;
        for (REC_ID r = it ? it->FirstItem() : 0; r != 0 && seen < 1000000; r = it->NextItem()) ++seen;
    }

    void FollowLink() {
        auto* link = dynamic_cast<Link2Ex_Imp*>(mDb->get_Link(String("owns")).get());
        if (!link) return;
        for (REC_ID r = 1; r <= 300; r += 7) Count(link->FindLinkedFrom1ToMany(r));
        for (REC_ID r = 1; r <= 200; r += 5) Count(link->FindLinkedFromManyTo1(r));
        (void)link->Diagnose(nullptr, kVerbose_None);
    }

    void Diagnose() {
        String report;
        smart_ptr<String_Stream> stream(new String_Stream(&report));
        mReport.sound = dynamic_cast<Database_imp*>(mDb.get())->DiagnoseToStream(stream.get(), 4);
        mReport.diagnosis = report.getBufferUtf8();
    }

    // In every table: a record added, one changed (every field, texts and BLOBs grown) and one
    // deleted.
    void Change() {
        for (u32 i = 1; i <= mDb->get_TableCount(); ++i)
            if (Table* t = TableAt(i); t && t->get_FieldCount() > 0) ChangeTable(t);
    }
    static void PutAll(Table* t, EValueAccess access, u32 salt) {
        for (u16 f = 1; f <= t->get_FieldCount(); ++f) {
            auto* field = dynamic_cast<Field_Imp*>(t->get_Field(f).get());
            if (!field || field->get_IsMethod()) continue;
            const std::string text(salt % 2 ? 700 : 20, static_cast<char>('a' + salt % 26));
            switch (field->get_Type()) {
                case kTypeLong:
                    field->get_Value(access)->put_Long(static_cast<i32>(1000000 + salt));
                    break;
                case kTypeDouble:
                    field->get_Value(access)->put_Double(salt / 3.0);
                    break;
                case kTypeVarChar:
                case kTypeString:
                case kTypeText:
                    field->get_Value(access)->put_String(String(text.c_str()));
                    break;
                case kTypeBLOB: {
                    const std::string bytes(text.size() * 9, static_cast<char>(salt));
                    dynamic_cast<ZBlob*>(field)->WriteData(bytes.data(), static_cast<u32>(bytes.size()));
                    break;
                }
                default:
                    break;
            }
        }
    }
    void ChangeTable(Table* t) {
        t->SetBlank(kForAdd);
        PutAll(t, kForAdd, 1);
        t->AddRecord();
        I_TableStorage* storage = t->get_TableStorage();
        std::vector<REC_ID> live;
        for (REC_ID r = 1; r <= storage->get_PhysicalRecordCount() && r <= 1000 && live.size() < 2; ++r)
            if (storage->get_RecordExists(r)) live.push_back(r);
        if (live.empty()) return;
        if (t->put_RecID(live[0])) {
            PutAll(t, kForUpdate, 3);
            t->UpdateRecord(live[0]);
        }
        t->DeleteRecord(live.back());
    }

    std::string mPath;
    smart_ptr<I_Database> mDb;
    RunReport mReport;
};

// Seeds: ZELORA_CORRUPT_SEED=n runs seed n alone, ZELORA_CORRUPT_ITERATIONS sets the count,
// ZELORA_CORRUPT_FIRST the first seed (to go on past one that stopped a run).
inline std::vector<u64> CorruptSeeds(u64 defaultCount) {
    if (const char* one = std::getenv("ZELORA_CORRUPT_SEED")) return {std::strtoull(one, nullptr, 10)};
    u64 count = defaultCount;
    if (const char* n = std::getenv("ZELORA_CORRUPT_ITERATIONS")) count = std::strtoull(n, nullptr, 10);
    u64 first = 1;
    if (const char* f = std::getenv("ZELORA_CORRUPT_FIRST")) first = std::strtoull(f, nullptr, 10);
    std::vector<u64> seeds;
    for (u64 s = first; s < first + count; ++s) seeds.push_back(s);
    return seeds;
}

inline bool TraceSeeds() { return std::getenv("ZELORA_CORRUPT_TRACE") != nullptr; }

}  // namespace brik::test
