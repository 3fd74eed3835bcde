// Tables over the test database: a database that answers what a table asks
// of it (open, named, identifiers without case), tables in memory or on a database storage, and
// helpers to write records through the record buffer and to collect warnings.
#pragma once

#include <string>
#include <vector>

#include "Arrays/Array.h"
#include "Services/Logs/KernelLogs.h"
#include "StoredTableKit.h"
#include "Structure/Fields/Field_Imp.h"
#include "Structure/Tables/Table.h"

namespace brik::test {

class TableTestDatabase : public FakeDatabase {
  public:
    using FakeDatabase::FakeDatabase;
    bool get_IsOpen() const override { return mOpen; }
    String get_Name() const override { return String("testdb"); }
    bool get_IdentsCaseSensitive() const override { return false; }

    bool mOpen = true;
};

// The warnings logged while it lives, as "title : text" lines.
class WarningsCapture {
  public:
    WarningsCapture() : mSavedMode(gWarningsMode.get()), mSaved(gWarnings) {
        gWarnings = smart_ptr<ArrayOfClasses<String>>(new ArrayOfClasses<String>());
        gWarningsMode.set(kLogToList);
    }
    ~WarningsCapture() {
        gWarningsMode.set(mSavedMode);
        gWarnings = mSaved;
    }
    WarningsCapture(const WarningsCapture&) = delete;
    WarningsCapture& operator=(const WarningsCapture&) = delete;

    std::vector<std::string> Lines() const {
        std::vector<std::string> lines;
        for (u32 i = 0; i < gWarnings->get_Count(); ++i) lines.emplace_back((*gWarnings)[i].getBufferUtf8());
        return lines;
    }

  private:
    unsigned short mSavedMode;
    smart_ptr<ArrayOfClasses<String>> mSaved;
};

inline std::string Utf8(const String& s) { return std::string(s.getBufferUtf8() ? s.getBufferUtf8() : ""); }

inline std::string MessageOf(xException& e) { return Utf8(e.get_ErrorString()); }

inline I_FieldEx* FieldEx(const smart_ptr<I_Field>& f) { return QueryInterfaceAs<I_FieldEx>(f.get(), iid::I_FieldEx); }

inline Field_Imp* FieldImp(const smart_ptr<I_Field>& f) { return dynamic_cast<Field_Imp*>(f.get()); }

// A table in memory (storage type 2) of the test database, its storage made.
inline smart_ptr<Table> MakeMemoryTable(TableTestDatabase* db, const char* name, u32 id, u32 kind = 0) {
    smart_ptr<Table> t(new Table(db, String(name), id, kind, kTableStorage_RAM, kStorageSeparate));
    t->get_TableStorage()->Create();
    return t;
}

// A new record: the storage's next id made current, the values put by fill, stored, then counted.
template <class Fill>
REC_ID AddThroughBuffer(Table& t, Fill&& fill) {
    I_TableStorage* storage = t.get_TableStorage();
    const REC_ID r = storage->NewRecID();
    I_Record* record = t.get_RecordPtr();
    record->put_RecID(r);
    for (u32 i = t.get_SystemFieldCount(); i < record->get_FieldCount(); ++i)
        if (auto* f = QueryInterfaceAs<I_FieldEx>(record->get_Fields()[i], iid::I_FieldEx)) f->PrepareForNewRecord();
    fill();
    record->StoreValues();
    storage->MarkRecord(r);
    return r;
}

}  // namespace brik::test
