// A stored table of three columns (Long, nullable String(20), unique indexed Long) over a database
// storage with its rollback journal, and a model of its rows, for the end-to-end and power-cut tests.
#pragma once

#include <gtest/gtest.h>

#include <map>
#include <string>
#include <utility>

#include "AbandonStorage.h"
#include "RollbackJournal/RollbackJournal.h"
#include "StoredTableKit.h"
#include "Values/Value_Numeric.h"
#include "Values/Value_string.h"

namespace brik::test {

struct PersonRow {
    i32 a = 0;
    bool sNull = false;
    std::string s;
    i32 u = 0;
    bool operator==(const PersonRow& o) const { return a == o.a && sNull == o.sNull && s == o.s && u == o.u; }
};
using People = std::map<REC_ID, PersonRow>;

constexpr u32 kPeopleID = 20;

// The table object with its fields; the storage is not created or opened.
inline smart_ptr<FakeTable> MakePeople(FakeDatabase* db, u32 storageType = 0) {
    smart_ptr<FakeTable> table(new FakeTable(db, kPeopleID, "people", 1, storageType));
    table->AddField("a", smart_ptr<I_Value>(new Value_long(0)), 0);
    table->AddField("s", smart_ptr<I_Value>(new Value_string_null(20, nullptr)), kFldNullable);
    table->AddField("u", smart_ptr<I_Value>(new Value_long(0)), kFldIndexed | kFldUnique);
    return table;
}

inline REC_ID InsertPerson(FakeTable& t, const PersonRow& row) {
    Value_long a(row.a);
    Value_string_null s(20, nullptr);
    if (row.sNull) s.put_IsNull(true);
    else s.put_String(row.s.c_str());
    Value_long u(row.u);
    return t.Insert({&a, &s, &u});
}

inline PersonRow ReadPerson(FakeTable& t, REC_ID r) {
    PersonRow row;
    Value_long a(0);
    t.Field(1).Master().Read(r, &a);
    row.a = a.get_Long();
    Value_string_null s(20, nullptr);
    t.Field(2).Master().Read(r, &s);
    row.sNull = s.get_IsNull();
    if (!row.sNull) row.s = s.get_String().getBufferUtf8();
    Value_long u(0);
    t.Field(3).Master().Read(r, &u);
    row.u = u.get_Long();
    return row;
}

// Every record of the table as the storage walks them.
inline People ReadPeople(FakeTable& t) {
    People people;
    for (REC_ID r = t.Storage().FirstRecID(); r != 0; r = t.Storage().NextRecID()) people[r] = ReadPerson(t, r);
    return people;
}

// The index of u agrees with the rows: every value found at its record, nothing more counted.
inline void ExpectIndexAgrees(FakeTable& t, const People& people) {
    I_Index* index = t.Field(3).Index();
    ASSERT_TRUE(index);
    EXPECT_EQ(index->get_RecordCount(), people.size());
    for (const auto& [r, row] : people) {
        Value_long u(row.u);
        ASSERT_EQ(index->FindSingleValue(&u), r) << "value " << row.u;
    }
    EXPECT_TRUE(index->Diagnose(nullptr, 0));
}

// The database of the power-cut tests: a storage of four volumes, its journal and the table.
class PeopleDatabase {
  public:
    explicit PeopleDatabase(std::string path) : mPath(std::move(path)) {}
    ~PeopleDatabase() { Abandon(); }
    PeopleDatabase(const PeopleDatabase&) = delete;
    PeopleDatabase& operator=(const PeopleDatabase&) = delete;

    void Create(bool foreign) {
        mStorage = CreateDbStorage(mPath, foreign);
        mJournal = StartJournal(CreateRollbackJournal(mStorage.get()));
        mDb = smart_ptr<FakeDatabase>(new FakeDatabase(mStorage.get()));
        mTable = MakePeople(mDb.get());
        mTable->Storage().Create();
    }

    // Replays the journal first; leaves no table when the crash came before it was made.
    void Open() {
        mStorage = smart_ptr<DbStorage>(new DbStorage(nullptr, 1));
        mStorage->put_Location(smart_ptr<I_Location>(CreateDiskLocation(mPath.c_str())));
        mStorage->Open();
        smart_ptr<RollbackJournal> journal = CreateRollbackJournal(mStorage.get());
        if (RestoreFromJournal(journal.get())) {
            for (u16 slot = kSlotDescription; slot < kSlotTemporary; ++slot)
                if (mStorage->IsOwnVolume(slot)) mStorage->get_Volume(slot)->Reload();
        }
        mJournal = StartJournal(journal);
        mDb = smart_ptr<FakeDatabase>(new FakeDatabase(mStorage.get()));
        mTable = MakePeople(mDb.get());
        if (!mTable->Storage().get_Exists()) {
            mTable = nullptr;
            return;
        }
        mTable->Storage().Open();
    }

    void Flush() {
        mTable->Storage().Flush();
        FlushDatabaseStorage(mStorage.get(), mJournal.get());
    }

    void Close() {
        if (mTable) mTable->Storage().Close();
        mTable = nullptr;
        if (mJournal) StopJournal(mJournal.get());
        mJournal = nullptr;
        mStorage->Close();
        mStorage = nullptr;
    }

    void Abandon() {
        try {
            if (mTable && mTable->Storage().get_IsOpen()) mTable->Storage().Close();
        } catch (...) {
        }
        mTable = nullptr;
        test::AbandonStorage(mStorage, mJournal);
    }

    FakeTable* File() const { return mTable.get(); }
    FakeTable& Table() const { return *mTable; }

  private:
    std::string mPath;
    smart_ptr<DbStorage> mStorage;
    smart_ptr<RollbackJournal> mJournal;
    smart_ptr<FakeDatabase> mDb;
    smart_ptr<FakeTable> mTable;
};

}  // namespace brik::test
