// Fields over a table of the test database with what the later subsystems would give them: a
// constraint factory stub (Index and Unique constraints switch the field's index through its
// low-level switches), a field object maker, a small table sorter, and a string field class.
#pragma once

#include <algorithm>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "CrashSeeds.h"
#include "Indexes/Predicates/Predicate_Field_Text.h"
#include "Properties/Properties.h"
#include "Services/Seams/FieldConstraints.h"
#include "Services/Seams/FieldObjectMaker.h"
#include "Services/Seams/TableSorter.h"
#include "Sets/BitSet.h"
#include "Streams/Streams.h"
#include "Structure/Fields/ZField_Numeric.h"
#include "TableSchemaKit.h"
#include "Values/Value_Registry.h"

namespace brik::test::upkeep {

// A String field of a given length; its prefix LIKE goes to a counted starts-with scan.
class StringField : public Field_Imp {
    BRIK_FIELD_CLASS(StringField)
  public:
    StringField(String name, int maxChars) : Field_Imp(std::move(name)), mMaxChars(maxChars) {}
    void CreateValues(u32, u16 flags, I_PropertyContainer*) override {
        mValue = smart_ptr<I_Value>(internal::CreateValue_String(static_cast<u16>(flags & 1), mMaxChars, nullptr, false));
        mOldValue = mValue->Clone(false);
    }
    u16 get_FlagsAlwaysOFF() const override { return 0x0040; }
    // The string index kinds (hashed: the hash kinds).
    u32 GetIndexKind(bool forceNotUnique) const override {
        const bool unique = !forceNotUnique && get_Unique();
        if (get_IndexHashed()) return unique ? 7 : 6;
        return unique ? 5 : 4;
    }
    bool get_HasStartsWith() const override { return true; }
    smart_ptr<I_RowSet> FindStartsWithText(const String& prefix, smart_ptr<I_RowSet> selection) override {
        ++startsWithCalls;
        smart_ptr<I_Value> pattern = mValue->Clone(false);
        pattern->put_String(prefix.getBufferUtf8());
        return ScanByPredicate(selection, smart_ptr<Predicate_Field>(new Predicate_Field_StartsWith_Value(*pattern)),
                               true, nullptr);
    }
    int mMaxChars;
    int startsWithCalls = 0;
};

// A Long field whose hashed flag picks the hash index kind.
class HashableLong : public ZLong {
  public:
    using ZLong::ZLong;
    u16 get_FlagsAlwaysOFF() const override { return 0x0040; }
    u32 GetIndexKind(bool forceNotUnique) const override {
        if (get_IndexHashed()) return !forceNotUnique && get_Unique() ? 7 : 6;
        return ZLong::GetIndexKind(forceNotUnique);
    }
};

// The constraints the stub made, per table.
struct StubConstraint : public I_Unknown {
    BRIK_REFCOUNTED()
    BRIK_IDENTITY_TABLE(StubConstraint)
  public:
    I_Table* table = nullptr;
    Field_Imp* field = nullptr;
    u32 kind = 0;
};

inline std::vector<smart_ptr<StubConstraint>>& Constraints() {
    static std::vector<smart_ptr<StubConstraint>> list;
    return list;
}

inline smart_ptr<I_Unknown> StubAdd(I_Table* table, const String&, u32 kind, i32, bool,
                                    smart_ptr<I_PropertyContainer> properties) {
    smart_ptr<StubConstraint> c(new StubConstraint());
    c->table = table;
    c->kind = kind;
    smart_ptr<I_Property> p = properties->get_Property(1);
    c->field = dynamic_cast<Field_Imp*>(p->get_I_Unknown().get());
    if (kind == kConstraintIndex) c->field->SetIndexedFlag(true);
    if (kind == kConstraintUnique) c->field->SetUniqueFlag(true);
    Constraints().push_back(c);
    return smart_ptr<I_Unknown>(c.get());
}

inline smart_ptr<I_Unknown> StubFind(I_Table* table, I_Field* field, u32 kind) {
    for (auto& c : Constraints())
        if (c->table == table && c->kind == kind && static_cast<I_Field*>(c->field) == field)
            return smart_ptr<I_Unknown>(c.get());
    return nullptr;
}

inline void StubRemove(I_Table*, I_Unknown* constraint) {
    auto& list = Constraints();
    for (auto it = list.begin(); it != list.end(); ++it) {
        if (static_cast<I_Unknown*>(it->get()) != constraint) continue;
        smart_ptr<StubConstraint> c = *it;
        list.erase(it);
        if (c->kind == kConstraintIndex) c->field->SetIndexedFlag(false);
        if (c->kind == kConstraintUnique) c->field->SetUniqueFlag(false);
        return;
    }
}

// Only constraints of kind PrimaryKey or ForeignKey that a test adds by hand.
inline smart_ptr<I_Unknown> AddHandMade(I_Table* table, Field_Imp* field, u32 kind) {
    smart_ptr<StubConstraint> c(new StubConstraint());
    c->table = table;
    c->field = field;
    c->kind = kind;
    Constraints().push_back(c);
    return smart_ptr<I_Unknown>(c.get());
}

inline smart_ptr<I_Field> MakeLongObject(const String& name, u32 type) {
    if (type == 8) return smart_ptr<I_Field>(new ZLong(name));
    return nullptr;
}

// A plain sort of the field's values (NULLs first), the first record of each value marked.
inline SortedRecords StubSort(I_Field* field, smart_ptr<I_Set> records, u32, u32) {
    SortedRecords sorted;
    std::vector<std::pair<smart_ptr<I_Value>, REC_ID>> rows;
    smart_ptr<I_SetIterator> it = records->MakeNewIterator();
    for (REC_ID r = it->FirstItem(); r != 0; r = it->NextItem()) {
        smart_ptr<I_Value> v = field->get_Value()->Clone(false);
        field->ReadValue(r, v.get());
        rows.emplace_back(v, r);
    }
    std::stable_sort(rows.begin(), rows.end(), [](auto& a, auto& b) { return a.first->Compare(*b.first) < 0; });
    for (size_t i = 0; i < rows.size(); ++i) {
        sorted.ids.push_back(rows[i].second);
        sorted.newValue.push_back(i == 0 || rows[i].first->Compare(*rows[i - 1].first) != 0);
    }
    return sorted;
}

inline smart_ptr<I_Value> Long(i32 n) {
    smart_ptr<I_Value> v(internal::CreateValue(8, 1));
    v->put_Long(n);
    return v;
}
inline smart_ptr<I_Value> NullLong() {
    smart_ptr<I_Value> v(internal::CreateValue(8, 1));
    v->put_IsNull(true);
    return v;
}
inline smart_ptr<I_Value> Text(const char* s, int maxChars = 40) {
    smart_ptr<I_Value> v(internal::CreateValue_String(1, maxChars, nullptr, false));
    v->put_String(s);
    return v;
}
inline smart_ptr<I_RowSet> Rows(std::initializer_list<REC_ID> ids) {
    smart_ptr<BitSet> set(new BitSet(64));
    for (REC_ID r : ids) set->Append(r);
    return MakeNewRowSet(smart_ptr<I_Set>(set.get()));
}

// A table "t" of the test database with the stubs installed.
class UpkeepTest : public ::testing::Test {
  protected:
    void SetUp() override {
        FieldConstraintHooks hooks;
        hooks.add = &StubAdd;
        hooks.find = &StubFind;
        hooks.remove = &StubRemove;
        SetFieldConstraintHooks(&hooks);
        SetFieldObjectMaker(&MakeLongObject);
        SetTableSorter(&StubSort);
        db = MakeDatabase();
        table = MakeMemoryTable(db.get(), "t", 3);
    }
    void TearDown() override {
        Constraints().clear();
        SetFieldConstraintHooks(nullptr);
        SetFieldObjectMaker(nullptr);
        SetTableSorter(nullptr);
        fields.clear();
        table = nullptr;
    }
    virtual smart_ptr<TableTestDatabase> MakeDatabase() {
        return smart_ptr<TableTestDatabase>(new TableTestDatabase());
    }
    // A field of the class finished for the table, its files made.
    template <class F>
    F& Add(F* raw, u32 type, u16 flags, smart_ptr<I_PropertyContainer> properties = nullptr) {
        smart_ptr<I_Field> f(raw);
        raw->FinishCreate(table.get(), type, flags, properties);
        raw->CreateStorageFiles();
        fields.push_back(f);
        return *raw;
    }
    ZLong& AddLong(const char* name, u16 flags) { return Add(new ZLong(String(name)), 8, flags); }
    // A record whose value of the field is set by fill (nothing set: NULL or blank), then indexed.
    template <class Fill>
    REC_ID Write(Fill&& fill) {
        const REC_ID r = AddThroughBuffer(*table, fill);
        for (auto& f : fields)
            if (auto* imp = dynamic_cast<Field_Imp*>(f.get()); imp && imp->get_Indexed()) imp->AddToIndex(r, false);
        return r;
    }
    static std::vector<REC_ID> Ids(const smart_ptr<I_RowSet>& set) {
        std::vector<REC_ID> ids;
        if (!set) return ids;
        smart_ptr<I_SetIterator> it = set->MakeNewIterator();
        for (REC_ID r = it->FirstItem(); r != 0; r = it->NextItem()) ids.push_back(r);
        std::sort(ids.begin(), ids.end());
        return ids;
    }
    CrashKernel kernel;
    smart_ptr<TableTestDatabase> db;
    smart_ptr<Table> table;
    std::vector<smart_ptr<I_Field>> fields;
};

// The same over a database whose tables and fields keep rows in an in-memory schema store.
class SchemaUpkeepTest : public UpkeepTest {
  protected:
    smart_ptr<TableTestDatabase> MakeDatabase() override {
        schema = smart_ptr<MemorySchema>(new MemorySchema());
        schema->Create();
        return smart_ptr<TableTestDatabase>(new SchemaTableDatabase(smart_ptr<I_Schema>(schema.get())));
    }
    // The field's own row, written.
    template <class F>
    F& Stored(F& field) {
        field.Store(false, false);
        return field;
    }
    smart_ptr<MemorySchema> schema;
};

}  // namespace brik::test::upkeep
