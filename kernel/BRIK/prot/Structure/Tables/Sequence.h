// A named schema object of a database that hands out 64-bit numbers: a value that advances by a
// fixed increment between a minimum and a maximum, optionally starting again at its start value,
// and the last number each client obtained.
#pragma once

#include <optional>
#include <unordered_map>

#include "Interfaces/I_Database.h"
#include "Interfaces/I_Sequence.h"
#include "Structure/Fields/Dependencies.h"
#include "Structure/Tables/SchemaStorable_Impl.h"

namespace brik {

class Sequence : public I_Sequence, public I_SchemaStorable_Impl, public Goods_Imp {
    BRIK_REFCOUNTED()
    BRIK_INTERFACE_TABLE_BEGIN(Sequence)
        BRIK_INTERFACE(I_Sequence, iid::I_Sequence)
        BRIK_INTERFACE(I_SchemaStorable, iid::I_SchemaStorable)
        BRIK_INTERFACE(I_Goods, iid::I_Goods)
    BRIK_INTERFACE_TABLE_END()

  public:
    // The database has checked the name and the parameters. Its storable part is the parent.
    Sequence(I_Database* database, const String& name, u32 id, bool autoDropped, bool temporary,
             i64 minimum, i64 maximum, i64 increment, bool cycled, i64 start);
    ~Sequence() override = default;

    // I_Sequence
    u32 get_ID() const override { return mID; }
    bool get_IsTemporary() const override { return mTemporary; }
    bool get_IsAutoDropped() const override { return mAutoDropped; }
    i64 get_MinValue() const override { return mMinimum; }
    i64 get_MaxValue() const override { return mMaximum; }
    i64 get_StartValue() const override { return mStart; }
    i64 get_IncrementValue() const override { return mIncrement; }
    String get_Name() const override { return mName; }
    void put_Name(const String& name) override;
    std::optional<i64> get_LastValue() const override;
    std::optional<i64> get_LastValueGlobal() const override { return mLastValue; }
    i64 get_Value() const override { return mValue; }
    void put_Value(i64 value) override;
    bool get_IsCycled() const override { return mCycled; }
    void put_IsCycled(bool cycled) override;
    void put_Range(i64 minimum, i64 maximum, i64 increment, i64 start) override;
    // A next number that would pass a bound (or overflow) wraps to the start when cycled, else
    // fails with 0x52504 and changes nothing.
    i64 NextValue() override;
    void ForgetClient(u64 clientId) override { mClientLastValues.erase(clientId); }

    // I_Goods
    ESchemaObjectKind get_Kind() const override { return ESchemaObjectKind::kSequence; }
    String get_Description() const override;
    // An auto-dropped sequence goes with its only consumer's rename.
    void OnConsumerRenamed(I_Consumer* consumer) override;

    // I_SchemaStorable
    bool get_IsPersistent() const override { return !mTemporary; }
    // A temporary sequence never writes to the schema.
    void Store(bool asNew, bool flush) override;
    void SaveSchemaItem() override;
    void LoadSchemaItem() override;

  private:
    // The schema to write to; null for a temporary sequence.
    smart_ptr<I_Schema> WritableSchema() const;
    void WriteValue();

    I_Database* mDatabase;
    bool mAutoDropped;
    String mName;
    u32 mID;
    bool mTemporary;
    i64 mMinimum;
    i64 mMaximum;
    i64 mIncrement;
    i64 mStart;
    bool mCycled;
    i64 mValue;
    std::optional<i64> mLastValue;
    std::unordered_map<u64, std::optional<i64>> mClientLastValues;
};

}  // namespace brik
