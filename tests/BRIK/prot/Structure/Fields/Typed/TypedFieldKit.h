// Typed fields on a table in memory, made straight from their classes, and a schema face over an
// in-memory schema store so the fields' schema attributes can be written, read back and checked.
#pragma once

#include "CrashSeeds.h"
#include "MemorySchema.h"
#include "Interfaces/I_IndexStyle.h"
#include "Properties/Properties.h"
#include "Structure/Fields/TypedFieldClass.h"
#include "TableTestKit.h"
#include "Values/DateTime/DateTimeHelpers.h"

namespace brik::test {

// A field class F whose own schema face works over one item of a MemorySchema.
template <class F>
class Schemed : public F {
  public:
    Schemed(const char* name, smart_ptr<MemorySchema> schema, u32 itemID = 0)
        : F(String(name)), mSchema(std::move(schema)) {
        if (itemID == 0) mSchema->AddItem(this);
        else this->put_ItemID(itemID);
    }
    bool get_IsLoading() const override { return mLoading; }
    SchemaStorageState get_StorageState() const override {
        SchemaStorageState state;
        state.schema = smart_ptr<I_Schema>(mSchema.get());
        state.CanWrite = mSchema->get_IsOpen() && !mLoading;
        state.IsPersistent = mPersistent;
        return state;
    }
    smart_ptr<I_Schema> get_Schema() const override { return smart_ptr<I_Schema>(mSchema.get()); }

    smart_ptr<MemorySchema> mSchema;
    bool mLoading = false;
    bool mPersistent = true;
};

// A field made from its class on a table, bound and its files created.
template <class F>
smart_ptr<F> MakeTyped(smart_ptr<F> field, Table& table, u32 type, u16 flags,
                       smart_ptr<I_PropertyContainer> properties = nullptr) {
    field->FinishCreate(&table, type, flags, properties);
    field->CreateStorageFiles();
    return field;
}

inline smart_ptr<I_PropertyContainer> Props(std::initializer_list<std::pair<const char16_t*, i32>> numbers) {
    smart_ptr<PropertyContainer> props(new PropertyContainer());
    for (const auto& [name, value] : numbers) props->Add(smart_ptr<I_Property>(new PropertyLong(name, value)));
    return smart_ptr<I_PropertyContainer>(props.get());
}

// A style with its options, as the database's styles carry them.
class TestIndexStyle : public PropertyContainer, public I_IndexStyle {
    BRIK_REFCOUNTED()
    BRIK_INTERFACE_TABLE_BEGIN(TestIndexStyle)
    BRIK_INTERFACE(I_IndexStyle, ::brik::iid::I_IndexStyle)
    BRIK_INTERFACE(I_PropertyContainer, ::brik::iid::I_PropertyContainer)
    BRIK_INTERFACE_TABLE_END()
  public:
    TestIndexStyle(const String& name, bool temporary, u32 id) : mName(name), mTemporary(temporary), mID(id) {}
    u32 get_ID() const override { return mID; }
    const String& get_Name() const override { return mName; }
    bool get_IsTemporary() const override { return mTemporary; }

    String mName;
    bool mTemporary;
    u32 mID;
};

// The test database with a date and time format of its own that a test may change, and index
// styles with options.
class TypedTestDatabase : public TableTestDatabase {
  public:
    DTFormat* get_DTFormat() override { return &format; }
    smart_ptr<I_IndexStyle> CreateIndexStyle(const String& name, bool temporary) override {
        ++stylesMade;
        smart_ptr<I_IndexStyle> style(new TestIndexStyle(name, temporary, temporary ? 0 : stylesMade));
        if (!temporary) styles.push_back(style);
        return style;
    }
    smart_ptr<I_IndexStyle> get_IndexStyle(u32 id) const override {
        for (const smart_ptr<I_IndexStyle>& style : styles)
            if (style->get_ID() == id) return style;
        return nullptr;
    }
    using TableTestDatabase::get_IndexStyle;
    std::vector<smart_ptr<I_IndexStyle>> styles;
    DTFormat format;
    u32 stylesMade = 0;
};

// A clone of a field on another table, as a joined table makes one over its source's storage; it
// leaves that table's record when it goes.
template <class F>
class ClonedOn {
  public:
    ClonedOn(Table& table, Field_Imp& source) : mTable(&table), field(new F(source.get_Name())) {
        field->InitCloned(&source, &table);
    }
    ~ClonedOn() { mTable->get_RecordPtr()->RemoveField(field.get()); }
    ClonedOn(const ClonedOn&) = delete;
    ClonedOn& operator=(const ClonedOn&) = delete;
    F* operator->() const { return field.get(); }

  private:
    Table* mTable;

  public:
    smart_ptr<F> field;
};

// A table in memory with the crash kernel's services, for one test.
class TypedTable {
  public:
    TypedTable() : db(new TypedTestDatabase()) {
        table = MakeMemoryTable(db.get(), "t", 3);
        other = MakeMemoryTable(db.get(), "u", 4);
    }
    ~TypedTable() {
        other = nullptr;
        table = nullptr;
    }
    TypedTable(const TypedTable&) = delete;
    TypedTable& operator=(const TypedTable&) = delete;

    CrashKernel kernel;
    smart_ptr<TypedTestDatabase> db;
    smart_ptr<Table> table;
    smart_ptr<Table> other;  // the table of clones
};

}  // namespace brik::test
