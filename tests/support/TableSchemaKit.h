// A test database whose tables have a schema and language parent: its storable part roots the
// schema tree over a given store, and it is the language parent (I_Localizable) of its tables.
#pragma once

#include "MemorySchema.h"
#include "Services/Localizable/Localizable_Imp.h"
#include "Structure/Tables/SchemaItems.h"
#include "Structure/Tables/SchemaStorable_Impl.h"
#include "TableTestKit.h"

namespace brik::test {

class SchemaTableDatabase : public TableTestDatabase, public I_SchemaStorable_Impl, public Localizable_Imp {
    BRIK_REFCOUNTED()
    BRIK_INTERFACE_TABLE_BEGIN(SchemaTableDatabase)
    BRIK_INTERFACE(I_Database, iid::I_Database)
    BRIK_INTERFACE(I_DatabaseEx, iid::I_DatabaseEx)
    BRIK_INTERFACE(I_Localizable, iid::I_Localizable)
    BRIK_INTERFACE(I_SchemaStorable, iid::I_SchemaStorable)
    BRIK_INTERFACE_TABLE_END()

  public:
    // The store is opened when it is not.
    explicit SchemaTableDatabase(smart_ptr<I_Schema> schema)
        : I_SchemaStorable_Impl(nullptr, schema_kind::kDatabase), Localizable_Imp(true, false, false) {
        if (!schema->get_IsOpen()) schema->Open();
        put_Schema(schema);
    }

    bool get_IsPersistent() const override { return true; }
    bool get_NeedSwap() const override { return needSwap; }
    smart_ptr<I_Schema> get_Schema() const override { return I_SchemaStorable_Impl::get_Schema(); }

    bool needSwap = false;
};

}  // namespace brik::test
