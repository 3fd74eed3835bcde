#include "Structure/Tables/Sequence.h"

#include <limits>

#include "Exceptions/Exceptions.h"
#include "Services/Client/ClientContext.h"
#include "Structure/SchemaNames/SchemaNames.h"
#include "Structure/Tables/SchemaItems.h"

namespace brik {

namespace {

I_SchemaStorable* SequenceStorableOf(I_Database* database) {
    return QueryInterfaceAs<I_SchemaStorable>(database, iid::I_SchemaStorable);
}

}  // namespace

Sequence::Sequence(I_Database* database, const String& name, u32 id, bool autoDropped, bool temporary,
                   i64 minimum, i64 maximum, i64 increment, bool cycled, i64 start)
    : I_SchemaStorable_Impl(SequenceStorableOf(database), schema_kind::kSequence),
      mDatabase(database),
      mAutoDropped(autoDropped),
      mName(name),
      mID(id),
      mTemporary(temporary),
      mMinimum(minimum),
      mMaximum(maximum),
      mIncrement(increment),
      mStart(start),
      mCycled(cycled),
      mValue(start) {}

String Sequence::get_Description() const {
    String text("sequence '");
    text.append(mName);
    text.append("'");
    return text;
}

smart_ptr<I_Schema> Sequence::WritableSchema() const { return mTemporary ? nullptr : get_Schema(); }

void Sequence::WriteValue() {
    if (smart_ptr<I_Schema> schema = WritableSchema())
        schema->PutLLongProperty(this, schema_prop::kSequenceValue, mValue, false);
}

std::optional<i64> Sequence::get_LastValue() const {
    const u64 client = GetClientContext()->clientId;
    if (client == 0) return mLastValue;
    auto it = mClientLastValues.find(client);
    return it == mClientLastValues.end() ? std::nullopt : it->second;
}

i64 Sequence::NextValue() {
    const i64 result = mValue;
    i64 next = 0;
    // A sum past the int64 range is past the bound as well.
    const bool overflow = __builtin_add_overflow(mValue, mIncrement, &next);
    if (overflow || next > mMaximum || next < mMinimum) {
        if (!mCycled) throw xSequenceError(ERR_SEQUENCE_LIMIT_REACHED, mName.c_str());
        next = mStart;
    }
    mValue = next;
    WriteValue();
    mLastValue = result;
    if (const u64 client = GetClientContext()->clientId) mClientLastValues[client] = result;
    return result;
}

void Sequence::put_Value(i64 value) {
    bool ok = value != std::numeric_limits<i64>::max() && value != std::numeric_limits<i64>::min();
    if (ok) ok = mIncrement >= 0 ? (value >= mStart && value <= mMaximum) : (value >= mMinimum && value <= mStart);
    if (!ok) {
        String text;
        text.addLLong(value);
        throw xSequenceError(ERR_SEQUENCE_BAD_VALUE, mName.c_str(), text.c_str());
    }
    mValue = value;
    WriteValue();
}

void Sequence::put_IsCycled(bool cycled) {
    mCycled = cycled;
    if (smart_ptr<I_Schema> schema = WritableSchema())
        schema->PutIntProperty(this, schema_prop::kSequenceCycled, cycled ? 1 : 0, true);
}

void Sequence::put_Range(i64 minimum, i64 maximum, i64 increment, i64 start) {
    CheckSequenceParameters(mName, minimum, maximum, increment, start);
    mMaximum = maximum;
    mMinimum = minimum;
    mStart = start;
    mIncrement = increment;
    mValue = start;
    if (smart_ptr<I_Schema> schema = WritableSchema()) {
        schema->PutLLongProperty(this, schema_prop::kSequenceMinValue, mMinimum, true);
        schema->PutLLongProperty(this, schema_prop::kSequenceMaxValue, mMaximum, true);
        schema->PutLLongProperty(this, schema_prop::kSequenceStartValue, mStart, true);
        schema->PutLLongProperty(this, schema_prop::kSequenceIncrementValue, mIncrement, true);
        WriteValue();
    }
}

void Sequence::put_Name(const String& name) {
    const SchemaStorageState state = get_StorageState();
    if (state.CanWrite && state.IsPersistent && state.schema->get_IsReadOnly())
        throw xDBError(ERR_DB_READ_ONLY);
    if (name == mName) return;
    // A check constraint on this sequence refuses the rename; refused before anything changes,
    // so a failed rename leaves the name, the schema and the database's collection as they were.
    for (u32 i = 1; i <= get_ConsumerCount(); ++i) {
        I_Consumer* consumer = get_Consumer(i);
        if (consumer->get_Kind() == ESchemaObjectKind::kConstraint)
            throw xSequenceError(ERR_SEQUENCE_IN_USE, mName.c_str(), consumer->get_Description().c_str());
    }
    CheckNewSequenceName(mDatabase, name);
    if (state.CanWrite && state.IsPersistent)
        state.schema->PutStringProperty(this, schema_prop::kSequenceName, name, true);
    if (mDatabase) mDatabase->OnSequenceRenamed(this, name);
    mName = name;
    WarnConsumersAffected(String());
}

void Sequence::OnConsumerRenamed(I_Consumer* consumer) {
    if (!mAutoDropped || get_ConsumerCount() != 1 || !consumer) return;
    // The drop may release the database's reference: this object must outlive the call.
    smart_ptr<I_Sequence> self(this);
    consumer->RemoveGoods(this);
    if (mDatabase) mDatabase->DropSequence(this);
}

void Sequence::Store(bool asNew, bool flush) {
    if (mTemporary) return;
    I_SchemaStorable_Impl::Store(asNew, flush);
}

void Sequence::SaveSchemaItem() {
    smart_ptr<I_Schema> schema = WritableSchema();
    if (!schema) return;
    schema->PutIntProperty(this, schema_prop::kSequenceID, static_cast<i32>(mID), true);
    schema->PutStringProperty(this, schema_prop::kSequenceName, mName, true);
    schema->PutLLongProperty(this, schema_prop::kSequenceValue, mValue, false);
    schema->PutLLongProperty(this, schema_prop::kSequenceMinValue, mMinimum, true);
    schema->PutLLongProperty(this, schema_prop::kSequenceMaxValue, mMaximum, true);
    schema->PutLLongProperty(this, schema_prop::kSequenceIncrementValue, mIncrement, true);
    schema->PutLLongProperty(this, schema_prop::kSequenceStartValue, mStart, true);
    schema->PutIntProperty(this, schema_prop::kSequenceCycled, mCycled ? 1 : 0, true);
    schema->PutIntProperty(this, schema_prop::kSequenceAutoDropped, mAutoDropped ? 1 : 0, true);
}

void Sequence::LoadSchemaItem() {
    smart_ptr<I_Schema> schema = get_Schema();
    if (!schema) return;
    mID = schema->GetIntProperty(this, schema_prop::kSequenceID, nullptr);
    mName = schema->GetStringProperty(this, schema_prop::kSequenceName, nullptr);
    mValue = schema->GetLLongProperty(this, schema_prop::kSequenceValue, nullptr);
    mMinimum = schema->GetLLongProperty(this, schema_prop::kSequenceMinValue, nullptr);
    mMaximum = schema->GetLLongProperty(this, schema_prop::kSequenceMaxValue, nullptr);
    mIncrement = schema->GetLLongProperty(this, schema_prop::kSequenceIncrementValue, nullptr);
    mStart = schema->GetLLongProperty(this, schema_prop::kSequenceStartValue, nullptr);
    mCycled = schema->GetIntProperty(this, schema_prop::kSequenceCycled, nullptr) != 0;
    mAutoDropped = schema->GetIntProperty(this, schema_prop::kSequenceAutoDropped, nullptr) != 0;
    mLastValue.reset();
    mClientLastValues.clear();
}

}  // namespace brik
