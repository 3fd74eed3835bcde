// The database tests' kit, a database bound to an open in-memory schema, and list builders.
#pragma once

#include <initializer_list>

#include "../Database/DatabaseTestKit.h"
#include "../Database/SchemaKit.h"
#include "MemorySchema.h"

namespace brik::schematest {

using dbtest::CodeOf;
using dbtest::Imp;
using dbtest::U;

struct SchemaDb {
    SchemaDb() : db(CreateDatabase(kStorage_Default, false)), schema(new test::MemorySchema()) {
        schema->Open();
        Imp(db)->put_Schema(schema);
    }
    Database_imp* imp() const { return Imp(db); }

    smart_ptr<I_Database> db;
    smart_ptr<test::MemorySchema> schema;
};

inline smart_ptr<ArrayOfClasses<String>> List(std::initializer_list<const char16_t*> items) {
    smart_ptr<ArrayOfClasses<String>> list(new ArrayOfClasses<String>(10));
    for (const char16_t* item : items) list->AddItem(String(item));
    return list;
}

// The parameter of the raised error (1-based); empty when nothing was raised.
inline std::u16string ParamOf(const std::function<void()>& action, u32 index) {
    try {
        action();
    } catch (const xException& e) {
        return U(e.get_Param(index));
    }
    return std::u16string();
}

}  // namespace brik::schematest
