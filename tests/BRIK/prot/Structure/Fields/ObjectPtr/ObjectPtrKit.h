// Object-pointer fields between tables in memory of a database that keeps its links and its schema
// in memory: an owner table "owner" pointing into a target table "target".
#pragma once

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "FieldHelpers/FieldHelpers.h"
#include "FileBytes.h"
#include "LinkTestDatabase.h"
#include "Properties/Properties.h"
#include "Structure/Fields/ZField_ObjectPtr.h"

namespace brik::test {

inline u32 CodeOf(const std::function<void()>& f) {
    try {
        f();
    } catch (xException& e) {
        return e.get_ErrorCode();
    }
    return 0;
}

inline String MessageOf(const std::function<void()>& f) {
    try {
        f();
    } catch (xException& e) {
        return e.get_ErrorString();
    }
    return String();
}

class ObjectPtrTables : public ::testing::Test {
  protected:
    void SetUp() override {
        schema = smart_ptr<MemorySchema>(new MemorySchema());
        db = smart_ptr<LinkTestDatabase>(new LinkTestDatabase(smart_ptr<I_Schema>(schema.get())));
        target = AddTable("target", 3);
        owner = AddTable("owner", 4);
    }
    void TearDown() override {
        // An owner table that goes lets its pointer fields' targets go: nothing is left behind.
        owner = nullptr;
        target = nullptr;
        db->Forget();
    }

    smart_ptr<Table> AddTable(const char* name, u32 id) {
        smart_ptr<Table> t = MakeMemoryTable(db.get(), name, id);
        db->AddTable(t);
        return t;
    }

    // A pointer field of the table into the target, through the table's CreateField.
    ZObjectPtr* MakePointer(Table& table, const char* name, I_Table* into, EOnDeletion rule = kOnDelete_SetNull,
                            u16 flags = 0, const char* linkName = "") {
        smart_ptr<I_Field> f = CreateObjectPtr(smart_ptr<I_Table>(&table), String(name), smart_ptr<I_Table>(into), rule,
                                               flags, String(linkName));
        return dynamic_cast<ZObjectPtr*>(f.get());
    }

    // A record through the table's add path (indexes kept); a pointer field of it gets the value.
    static REC_ID AddRecord(Table& table, ZObjectPtr* pointer = nullptr, u32 value = 0, bool null = false) {
        table.SetBlank(kForAdd);
        if (pointer) {
            if (null) pointer->put_IsNull(true, kForAdd);
            else pointer->put_Value(smart_ptr<I_Value>(new Value_objectptr(value)));
        }
        return table.AddRecord();
    }
    static void AddRecords(Table& table, u32 n) {
        for (u32 i = 0; i < n; ++i) AddRecord(table);
    }

    // The stored pointer of each owner record, NULL as -1.
    static std::vector<i64> Pointers(ZObjectPtr* field, const Table& table) {
        std::vector<i64> out;
        smart_ptr<I_Value> v = field->get_Value()->Clone(false);
        const u32 count = table.get_TableStorage()->get_PhysicalRecordCount();
        for (REC_ID r = 1; r <= count; ++r) {
            if (!table.get_TableStorage()->get_RecordExists(r)) continue;
            field->ReadValue(r, v.get());
            out.push_back(v->get_IsNull() ? -1 : static_cast<i64>(v->get_ULong()));
        }
        return out;
    }

    smart_ptr<MemorySchema> schema;
    smart_ptr<LinkTestDatabase> db;
    smart_ptr<Table> target;
    smart_ptr<Table> owner;
};

}  // namespace brik::test
