// A database stand-in for schema objects: its storable part is the root of the schema tree, and it
// keeps a sequence collection keyed by name with the hooks sequences call (name lookup, rename,
// drop) and a procedure collection with its lookup and rename, until the database object exists.
#pragma once

#include <map>

#include "Interfaces/I_Database.h"
#include "Structure/SchemaNames/SchemaNames.h"
#include "Structure/Tables/SchemaItems.h"
#include "Structure/Tables/SchemaStorable_Impl.h"
#include "Structure/Tables/Sequence.h"

namespace brik::test {

class SchemaTestDatabase : public I_Database, public I_SchemaStorable_Impl {
    BRIK_REFCOUNTED()
    BRIK_INTERFACE_TABLE_BEGIN(SchemaTestDatabase)
        BRIK_INTERFACE(I_Database, iid::I_Database)
        BRIK_INTERFACE(I_SchemaStorable, iid::I_SchemaStorable)
    BRIK_INTERFACE_TABLE_END()

  public:
    explicit SchemaTestDatabase(smart_ptr<I_Schema> schema) : I_SchemaStorable_Impl(nullptr, schema_kind::kDatabase) {
        put_Schema(schema);
    }

    smart_ptr<I_Type> CreateType(const String&, u32) override { throw xFeatureError(0xA000, "CreateType"); }
    void DropType(smart_ptr<I_Type>) override { throw xFeatureError(0xA000, "DropType"); }
    DTFormat* get_DTFormat() override { return nullptr; }
    bool get_IsOpen() const override { return get_Schema() && get_Schema()->get_IsOpen(); }

    smart_ptr<I_Sequence> get_Sequence(const String& name) const override {
        auto it = mSequences.find(name);
        return it == mSequences.end() ? nullptr : it->second;
    }
    void OnSequenceRenamed(I_Sequence* sequence, const String& newName) override {
        ++renames;
        auto it = mSequences.find(sequence->get_Name());
        if (it == mSequences.end()) return;
        smart_ptr<I_Sequence> kept = it->second;
        mSequences.erase(it);
        mSequences[newName] = kept;
    }
    void DropSequence(I_Sequence* sequence) override {
        ++drops;
        smart_ptr<I_Sequence> kept(sequence);
        if (auto* storable = QueryInterfaceAs<I_SchemaStorable>(sequence, iid::I_SchemaStorable)) {
            if (smart_ptr<I_Schema> schema = get_Schema()) schema->RemoveItem(storable);
        }
        mSequences.erase(sequence->get_Name());
    }

    smart_ptr<I_StoredProcedure> get_StoredProcedure(const String& name) const override {
        ++procedureLookups;
        auto it = mProcedures.find(name);
        return it == mProcedures.end() ? nullptr : it->second;
    }
    void OnStoredProcedureRenamed(I_StoredProcedure* procedure, const String& newName) override {
        ++renames;
        auto it = mProcedures.find(procedure->get_Name());
        if (it == mProcedures.end()) return;
        smart_ptr<I_StoredProcedure> kept = it->second;
        mProcedures.erase(it);
        mProcedures[newName] = kept;
    }
    // No user-defined aggregates here.
    bool HasAggregateNamed(const String&) const override { return false; }
    void AddProcedure(I_StoredProcedure* procedure) {
        mProcedures[procedure->get_Name()] = smart_ptr<I_StoredProcedure>(procedure);
    }

    // The database's create operation, reduced to what the sequences need: the checks, the
    // collection and the store of a persistent sequence.
    smart_ptr<Sequence> MakeSequence(const String& name, i64 minimum, i64 maximum, i64 increment, bool cycled,
                                     i64 start, bool temporary = false, bool autoDropped = false) {
        CheckNewSequenceName(this, name);
        CheckSequenceParameters(name, minimum, maximum, increment, start);
        smart_ptr<Sequence> sequence(
            new Sequence(this, name, ++mLastID, autoDropped, temporary, minimum, maximum, increment, cycled, start));
        mSequences[name] = smart_ptr<I_Sequence>(sequence.get());
        if (!temporary) sequence->Store(false, false);
        return sequence;
    }

    u32 get_SequenceCount() const { return static_cast<u32>(mSequences.size()); }

    bool get_IsPersistent() const override { return true; }
    smart_ptr<I_SchemaStorable> CreateChild(i32 kind, u32 itemId) override {
        if (kind != schema_kind::kSequence) return nullptr;
        const String name = get_Schema()->GetStringProperty(itemId, schema_prop::kSequenceName, nullptr);
        smart_ptr<Sequence> sequence(new Sequence(this, name, 0, false, false, 0, 0, 1, false, 0));
        mSequences[name] = smart_ptr<I_Sequence>(sequence.get());
        return smart_ptr<I_SchemaStorable>(sequence.get());
    }
    void LoadChildren() override {
        I_SchemaStorable_Impl::LoadChildren();
        mSequences.clear();
        LoadChildrenOfKind(schema_kind::kSequence);
    }

    u32 renames = 0;
    u32 drops = 0;
    mutable u32 procedureLookups = 0;

  private:
    std::map<String, smart_ptr<I_Sequence>> mSequences;
    std::map<String, smart_ptr<I_StoredProcedure>> mProcedures;
    u32 mLastID = 0;
};

}  // namespace brik::test
