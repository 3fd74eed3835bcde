// Databases on disk for the clone tests: a database made in a scratch folder, fields and records
// written through the tables' own paths, values read back by record id, and the kernel warnings
// captured while a test runs.
#pragma once

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "Files/Location.h"
#include "Interfaces/I_Field.h"
#include "Interfaces/I_Table.h"
#include "ScratchFolder.h"
#include "Services/Logs/KernelLogs.h"
#include "Strings/String.h"
#include "Structure/Database/CreateDatabase.h"
#include "Structure/Database/Database.h"
#include "Structure/Fields/Field_Imp.h"
#include "Structure/Tables/Table.h"
#include "Values/I_Value.h"

namespace brik::clonetest {

inline Database_imp* Imp(const smart_ptr<I_Database>& db) { return dynamic_cast<Database_imp*>(db.get()); }
inline Table* AsTable(const smart_ptr<I_Table>& t) { return dynamic_cast<Table*>(t.get()); }
inline Field_Imp* AsField(const smart_ptr<I_Field>& f) { return dynamic_cast<Field_Imp*>(f.get()); }

inline std::string Text(const String& s) { return std::string(s.getBufferUtf8()); }

// A new database created at folder/name (mode 4: data, BLOBs and indexes in their own files).
inline smart_ptr<I_Database> NewDatabase(const test::ScratchFolder& folder, const char* name,
                                         const char* storageEncoding = nullptr) {
    smart_ptr<I_Database> db = CreateDatabase(kStorage_Default, false);
    db->put_Location(smart_ptr<I_Location>(CreateDiskLocation((folder / name).c_str())));
    db->put_Mode(4);
    db->put_SegmentSize(32768);
    if (storageEncoding) Imp(db)->put_StorageEncoding(storageEncoding);
    db->Create();
    return db;
}

inline Table* MakeTable(const smart_ptr<I_Database>& db, const char* name, u32 kind = kTblPermanent) {
    return AsTable(db->CreateTable(String(name), kind, kStorage_Default, 1));
}

inline Field_Imp* MakeField(Table* table, const char* name, u32 type, u16 flags = 0x0001,
                            smart_ptr<I_PropertyContainer> properties = nullptr) {
    return AsField(table->CreateField(String(name), type, flags, properties));
}

// A stored link made through the database.
inline smart_ptr<I_Link> MakeLink(const smart_ptr<I_Database>& db, const char* name, ELinkKind kind,
                                  smart_ptr<I_PropertyContainer> properties) {
    return Imp(db)->CreateLink(String(name), kind, properties.get(), false, 1);
}

inline Field_Imp* FieldOf(Table* table, const char* name) { return AsField(table->get_Field(String(name))); }

// A record with ULong values (0xFFFFFFFF: NULL) of the named fields.
inline REC_ID AddULongs(Table* table, const std::vector<const char*>& names, const std::vector<u32>& values) {
    table->SetBlank(kForAdd);
    for (size_t i = 0; i < names.size(); ++i) {
        Field_Imp* f = FieldOf(table, names[i]);
        if (values[i] == 0xFFFFFFFFu) f->put_IsNull(true, kForAdd);
        else f->get_Value(kForAdd)->put_ULong(values[i]);
    }
    return table->AddRecord();
}

// The field's value of record r as a ULong; 0xFFFFFFFF for NULL or a missing record.
inline u32 ULongAt(Table* table, REC_ID r, const char* name) {
    if (!table->put_RecID(r)) return 0xFFFFFFFFu;
    Field_Imp* f = FieldOf(table, name);
    return f->get_IsNull() ? 0xFFFFFFFFu : f->get_Value()->get_ULong();
}

inline std::vector<std::string> FieldNames(Table* table) {
    std::vector<std::string> names;
    for (u16 i = 1; i <= table->get_FieldCount(); ++i) names.push_back(Text(table->get_Field(i)->get_Name()));
    return names;
}

// The live record ids of the table in ascending order.
inline std::vector<REC_ID> RecordIDs(Table* table) {
    std::vector<REC_ID> ids;
    for (REC_ID r = 1; r <= table->get_PhysicalRecordCount(); ++r)
        if (table->get_RecordExists(r)) ids.push_back(r);
    return ids;
}

// Collects the kernel warnings logged while it lives, with the thread's warnings mode set.
class WarningsCapture {
  public:
    explicit WarningsCapture(unsigned short mode = kLogToList) : mSaved(gWarningsMode.get()) {
        gWarnings = new ArrayOfClasses<String>();
        gWarningsMode.set(mode);
    }
    ~WarningsCapture() {
        gWarningsMode.set(mSaved);
        gWarnings = nullptr;
    }
    WarningsCapture(const WarningsCapture&) = delete;
    WarningsCapture& operator=(const WarningsCapture&) = delete;
    std::vector<std::string> Entries() const {
        std::vector<std::string> out;
        for (u32 i = 0; i < gWarnings->get_Count(); ++i) out.push_back(Text(gWarnings->get_ItemAt(i)));
        return out;
    }

  private:
    unsigned short mSaved;
};

}  // namespace brik::clonetest
