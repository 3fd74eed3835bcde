// A table object with Long "n", Double "x" and nullable Long "k" on a test database over a database
// storage with its rollback journal, and a model of its rows: for the tables' end-to-end and
// power-cut tests. Records go through the table's record buffer.
#pragma once

#include <gtest/gtest.h>

#include <map>
#include <string>

#include "AbandonStorage.h"
#include "RollbackJournal/RollbackJournal.h"
#include "TableTestKit.h"

namespace brik::test {

struct MeasureRow {
    i32 n = 0;
    double x = 0;
    bool kNull = true;
    i32 k = 0;
    bool operator==(const MeasureRow& o) const {
        return n == o.n && x == o.x && kNull == o.kNull && (kNull || k == o.k);
    }
};
using Measures = std::map<REC_ID, MeasureRow>;

class MeasuresDatabase {
  public:
    static constexpr u32 kTableID = 21;

    explicit MeasuresDatabase(std::string path) : mPath(std::move(path)) {}
    ~MeasuresDatabase() { Abandon(); }
    MeasuresDatabase(const MeasuresDatabase&) = delete;
    MeasuresDatabase& operator=(const MeasuresDatabase&) = delete;

    void Create(bool foreign) {
        mStorage = CreateDbStorage(mPath, foreign);
        mJournal = StartJournal(CreateRollbackJournal(mStorage.get()));
        MakeTable();
        mTable->get_TableStorage()->Create();
    }
    // Replays the journal first; leaves no table when the crash came before it was made.
    void Open() {
        mStorage = OpenDbStorage(mPath);
        smart_ptr<RollbackJournal> journal = CreateRollbackJournal(mStorage.get());
        if (RestoreFromJournal(journal.get())) {
            for (u16 slot = kSlotDescription; slot < kSlotTemporary; ++slot)
                if (mStorage->IsOwnVolume(slot)) mStorage->get_Volume(slot)->Reload();
        }
        mJournal = StartJournal(journal);
        MakeTable();
        if (!mTable->get_TableStorage()->get_Exists()) {
            mTable = nullptr;
            return;
        }
        mTable->get_TableStorage()->Open();
    }
    void Flush() {
        mTable->get_TableStorage()->Flush();
        FlushDatabaseStorage(mStorage.get(), mJournal.get());
    }
    void Close() {
        if (mTable) mTable->get_TableStorage()->Close();
        mTable = nullptr;
        if (mJournal) StopJournal(mJournal.get());
        mJournal = nullptr;
        mStorage->Close();
        mStorage = nullptr;
    }
    void Abandon() {
        try {
            if (mTable && mTable->get_TableStorage()->get_IsOpen()) mTable->get_TableStorage()->Close();
        } catch (...) {
        }
        mTable = nullptr;
        test::AbandonStorage(mStorage, mJournal);
    }

    Table* File() const { return mTable.get(); }
    Table& T() const { return *mTable; }
    Field_Imp& N() const { return *FieldImp(mTable->get_Field(u16(1))); }
    Field_Imp& X() const { return *FieldImp(mTable->get_Field(u16(2))); }
    Field_Imp& K() const { return *FieldImp(mTable->get_Field(u16(3))); }

    void PutRow(const MeasureRow& row, EValueAccess access) {
        N().get_Value(access)->put_Long(row.n);
        X().get_Value(access)->put_Double(row.x);
        if (row.kNull) K().put_IsNull(true, access);
        else K().get_Value(access)->put_Long(row.k);
    }
    REC_ID Add(const MeasureRow& row) {
        return AddThroughBuffer(*mTable, [&] { PutRow(row, kForAdd); });
    }
    void Change(REC_ID r, const MeasureRow& row) {
        ASSERT_TRUE(mTable->put_RecID(r));
        PutRow(row, kForUpdate);
        mTable->get_RecordPtr()->StoreValues();
    }
    // Every record as the table walks them, read through its fields.
    Measures ReadAll() {
        Measures rows;
        for (bool more = mTable->FirstRecord(); more; more = mTable->NextRecord()) {
            MeasureRow row;
            row.n = N().get_Value()->get_Long();
            row.x = X().get_Value()->get_Double();
            row.kNull = K().get_IsNull();
            if (!row.kNull) row.k = K().get_Value()->get_Long();
            rows[mTable->get_RecID()] = row;
        }
        return rows;
    }

  private:
    // The fields are made again in code on every open: they take the same ids.
    void MakeTable() {
        mDb = smart_ptr<TableTestDatabase>(new TableTestDatabase(mStorage.get()));
        mTable = smart_ptr<Table>(new Table(mDb.get(), String("m"), kTableID, 0, 0, kStorageSeparate));
        mTable->CreateField(String("n"), 8, 0, nullptr);
        mTable->CreateField(String("x"), 13, 0, nullptr);
        mTable->CreateField(String("k"), 8, kFldNullable, nullptr);
    }

    std::string mPath;
    smart_ptr<DbStorage> mStorage;
    smart_ptr<RollbackJournal> mJournal;
    smart_ptr<TableTestDatabase> mDb;
    smart_ptr<Table> mTable;
};

}  // namespace brik::test
