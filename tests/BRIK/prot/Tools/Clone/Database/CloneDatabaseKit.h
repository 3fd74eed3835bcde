// Databases on disk for the clone tests: a database made at a path, short lookups by name, a
// trigger class kept in memory (the SQL layer's triggers are not built), and the reading of a
// table's records through its fields.
#pragma once

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "FieldHelpers/FieldHelpers.h"
#include "FileBytes.h"
#include "Files/Location.h"
#include "Interfaces/I_Trigger.h"
#include "Interfaces/I_Type_Enumerated.h"
#include "Services/Logs/KernelLogs.h"
#include "Services/Seams/TriggerFactory.h"
#include "Structure/Database/CreateDatabase.h"
#include "Structure/Database/Database.h"
#include "Structure/Fields/Field_Imp.h"
#include "Structure/Tables/Table.h"
#include "Interfaces/I_FldStorage.h"
#include "Interfaces/I_TableStorage.h"
#include "TestValues.h"
#include "Values/I_Value.h"
#include "Values/Value_Numeric.h"
#include "Values/Value_string.h"

namespace brik::clonetest {

using test::ErrorCodeOf;
using test::Long;
using test::Str;

inline std::string Utf8(const String& s) { return s.getBufferUtf8(); }

// Runs the body; an xException becomes a failure naming its code and text.
template <class Body>
void Reporting(Body body) {
    try {
        body();
    } catch (xException& x) {
        ADD_FAILURE() << "error 0x" << std::hex << x.get_ErrorCode() << std::dec << " " << Utf8(x.get_ErrorString());
    }
}

inline Database_imp* Imp(const smart_ptr<I_Database>& db) { return dynamic_cast<Database_imp*>(db.get()); }

inline smart_ptr<I_Location> DiskAt(const std::string& path) {
    return smart_ptr<I_Location>(CreateDiskLocation(path.c_str()));
}

// A database object at the path (mode 4), not yet created.
inline smart_ptr<I_Database> DatabaseAt(const std::string& path, u16 mode = 4) {
    smart_ptr<I_Database> db = CreateDatabase(kStorage_Default, false);
    db->put_Location(DiskAt(path));
    db->put_Mode(mode);
    db->put_SegmentSize(32768);
    return db;
}

inline smart_ptr<I_Database> NewDatabase(const std::string& path, u16 mode = 4) {
    smart_ptr<I_Database> db = DatabaseAt(path, mode);
    db->Create();
    return db;
}

inline Table* T(I_Database* db, const char* name) {
    WarningsModeSaver quiet(0);
    return dynamic_cast<Table*>(db->get_Table(String(name)).get());
}

inline Table* AsTableOf(const smart_ptr<I_Table>& table) { return dynamic_cast<Table*>(table.get()); }

inline Field_Imp* F(Table* table, const char* name) {
    WarningsModeSaver quiet(0);
    return table ? dynamic_cast<Field_Imp*>(table->get_Field(String(name)).get()) : nullptr;
}

inline u16 FlagsOf(Field_Imp* field) { return field->get_FldStorage()->get_Flags(); }

// A trigger of the test: what the database sets on it, nothing run.
class MemoryTrigger : public I_Trigger {
    BRIK_REFCOUNTED()
    BRIK_INTERFACE_TABLE_BEGIN(MemoryTrigger)
    BRIK_INTERFACE(I_Trigger, iid::I_Trigger)
    BRIK_INTERFACE_TABLE_END()

  public:
    MemoryTrigger(u32 id, const String& name) : mID(id), mName(name) {}
    const String& get_Name() const override { return mName; }
    u16 get_Events() const override { return mEvents; }
    u16 get_ActionTime() const override { return mTime; }
    bool get_ForEachRow() const override { return mRow; }
    u16 get_SubjectKind() const override { return mKind; }
    smart_ptr<I_Table> get_SubjectTable() const override {
        return mKind == kTriggerOnTable ? smart_ptr<I_Table>(QueryInterfaceAs<I_Table>(mSubject, iid::I_Table)) : nullptr;
    }
    smart_ptr<I_View> get_SubjectView() const override {
        return mKind == kTriggerOnView ? smart_ptr<I_View>(QueryInterfaceAs<I_View>(mSubject, iid::I_View)) : nullptr;
    }
    smart_ptr<I_Database> get_SubjectDatabase() const override {
        return mKind == kTriggerOnDatabase ? smart_ptr<I_Database>(QueryInterfaceAs<I_Database>(mSubject, iid::I_Database))
                                           : nullptr;
    }
    smart_ptr<I_Link> get_SubjectLink() const override {
        return mKind == kTriggerOnLink ? smart_ptr<I_Link>(QueryInterfaceAs<I_Link>(mSubject, iid::I_Link)) : nullptr;
    }
    void AddReferencedField(u16, i32) override {}
    void put_IsEnabled(bool enabled) override { mEnabled = enabled; }
    void Fire(REC_ID, i32) override {}
    void Prepare() override {}
    u32 get_ID() const override { return mID; }
    void put_ForEachRow(bool row) override { mRow = row; }
    void put_Text(const String& text) override { mText = text; }
    void put_ActionTime(u16 time) override { mTime = time; }
    void put_Events(u16 events) override { mEvents = events; }
    void put_Subject(u16 kind, I_Unknown* subject) override {
        mKind = kind;
        mSubject = subject;
    }
    void put_IsAllowed(bool) override {}
    String get_Text() const override { return mText; }
    bool get_IsEnabled() const override { return mEnabled; }

  private:
    u32 mID;
    String mName;
    String mText;
    bool mEnabled = true;
    bool mRow = false;
    u16 mTime = 0;
    u16 mEvents = 0;
    u16 mKind = 0;
    I_Unknown* mSubject = nullptr;
};

// Installs the memory triggers' factory for the scope.
class MemoryTriggers {
  public:
    MemoryTriggers()
        : mOld(SetTriggerFactory([](I_Database*, u32 id, const String& name) {
              return smart_ptr<I_Trigger>(new MemoryTrigger(id, name));
          })) {}
    ~MemoryTriggers() { SetTriggerFactory(mOld); }
    MemoryTriggers(const MemoryTriggers&) = delete;
    MemoryTriggers& operator=(const MemoryTriggers&) = delete;

  private:
    TriggerFactory mOld;
};

// One record's values as text ("NULL" for null), in field order.
inline std::vector<std::string> RecordTexts(Table* table, REC_ID r) {
    std::vector<std::string> texts;
    EXPECT_TRUE(table->put_RecID(r));
    for (u16 i = 1; i <= table->get_FieldCount(); ++i) {
        auto* field = dynamic_cast<Field_Imp*>(table->get_Field(i).get());
        texts.push_back(field->get_IsNull() ? std::string("NULL") : Utf8(field->get_Value()->get_String()));
    }
    return texts;
}

// Every live record of the table in record-id order.
inline std::vector<std::vector<std::string>> TableTexts(Table* table) {
    std::vector<std::vector<std::string>> rows;
    const u32 physical = table->get_PhysicalRecordCount();
    for (REC_ID r = 1; r <= physical; ++r)
        if (table->get_RecordExists(r)) rows.push_back(RecordTexts(table, r));
    return rows;
}

}  // namespace brik::clonetest
