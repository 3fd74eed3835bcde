// A table object on the test database over a database storage with its rollback journal, for the
// tables' end-to-end and power-cut tests: create, open (replaying the journal first), flush, close,
// and drop what a crash left. A derived class makes the fields in code, again on every open, so
// they take the same ids and settings.
#pragma once

#include <cstdlib>
#include <string>
#include <utility>

#include "AbandonStorage.h"
#include "RollbackJournal/RollbackJournal.h"
#include "TableTestKit.h"

namespace brik::test {

// The record count of an end-to-end run: `variable` when it holds a positive number, else the
// build's default (optimised or debug).
inline u32 RecordCountFromEnv(const char* variable, [[maybe_unused]] u32 optimised, [[maybe_unused]] u32 debug) {
    const char* text = std::getenv(variable);
    const long n = text ? std::atol(text) : 0;
#ifdef NDEBUG
    const u32 fallback = optimised;
#else
    const u32 fallback = debug;
#endif
    return n > 0 ? static_cast<u32>(n) : fallback;
}

class JournaledTable {
  public:
    JournaledTable(std::string path, const char* tableName, u32 tableID)
        : mPath(std::move(path)), mTableName(tableName), mTableID(tableID) {}
    // A derived class that lets go of more in Abandon calls it from its own destructor too.
    virtual ~JournaledTable() { JournaledTable::Abandon(); }
    JournaledTable(const JournaledTable&) = delete;
    JournaledTable& operator=(const JournaledTable&) = delete;

    virtual void Create(bool foreign) {
        mStorage = CreateDbStorage(mPath, foreign);
        mJournal = StartJournal(CreateRollbackJournal(mStorage.get()));
        MakeTable();
        mTable->get_TableStorage()->Create();
    }
    // Replays the journal first; leaves no table when the crash came before it was made.
    virtual void Open() {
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
    virtual void Flush() {
        mTable->get_TableStorage()->Flush();
        FlushDatabaseStorage(mStorage.get(), mJournal.get());
    }
    virtual void Close() {
        if (mTable) mTable->get_TableStorage()->Close();
        mTable = nullptr;
        if (mJournal) StopJournal(mJournal.get());
        mJournal = nullptr;
        mStorage->Close();
        mStorage = nullptr;
    }
    // What a crashed run leaves, dropped with every failure swallowed.
    virtual void Abandon() {
        try {
            if (mTable && mTable->get_TableStorage()->get_IsOpen()) mTable->get_TableStorage()->Close();
        } catch (...) {
        }
        mTable = nullptr;
        test::AbandonStorage(mStorage, mJournal);
    }

    Table* File() const { return mTable.get(); }
    Table& T() const { return *mTable; }
    Field_Imp& F(u16 position) const { return *FieldImp(mTable->get_Field(position)); }

  protected:
    virtual void MakeFields(Table& table) = 0;

  private:
    void MakeTable() {
        mDb = smart_ptr<TableTestDatabase>(new TableTestDatabase(mStorage.get()));
        mTable = smart_ptr<Table>(new Table(mDb.get(), String(mTableName), mTableID, 0, 0, kStorageSeparate));
        MakeFields(*mTable);
    }

    std::string mPath;
    const char* mTableName;
    u32 mTableID;
    smart_ptr<DbStorage> mStorage;
    smart_ptr<RollbackJournal> mJournal;
    smart_ptr<TableTestDatabase> mDb;
    smart_ptr<Table> mTable;
};

}  // namespace brik::test
