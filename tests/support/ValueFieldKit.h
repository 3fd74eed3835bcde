// A field of any value type held in memory, for expression tests that need field classes not built
// yet (unsigned, enumerated, array...): a record buffer, stored values per record id, an optional
// property container, a table and a name. Nothing of storage or indexes.
#pragma once

#include <map>

#include "Interfaces/I_Field.h"
#include "Properties/I_Property.h"
#include "Strings/String.h"
#include "Values/I_Value.h"
#include "Values/Value_Registry.h"

namespace brik::test {

class ValueField : public I_Field {
    BRIK_REFCOUNTED()
    BRIK_INTERFACE_TABLE_BEGIN(ValueField)
    BRIK_INTERFACE(I_Field, iid::I_Field)
    BRIK_INTERFACE_TABLE_END()

  public:
    // A nullable value of the type from the value registry (registered on first use).
    // Types the registry cannot make alone (enumerations...) keep their code without a value.
    ValueField(const char* name, u32 type, I_Table* table = nullptr) : mName(name), mTable(table), mType(type) {
        internal::RegisterStandardValues();
        mValue = smart_ptr<I_Value>(internal::CreateValue(type, 1));
    }
    // A value made by the caller (strings with a length, arrays...).
    ValueField(const char* name, smart_ptr<I_Value> value, I_Table* table = nullptr)
        : mName(name), mTable(table), mType(value ? value->get_Type() : 0), mValue(std::move(value)) {}

    u32 get_Type() const override { return mType; }
    smart_ptr<I_Value> get_Value() const override { return mValue; }
    void ReadValue(REC_ID recID, I_Value* value) const override {
        auto it = mStored.find(recID);
        if (it == mStored.end()) throw xFeatureError(0xA000, "ValueField: no such record");
        value->Assign(*it->second);
    }
    const String& get_Name() const override { return mName; }
    I_Table* get_Table() const override { return mTable; }
    bool get_Nullable() const override { return mNullable; }
    bool get_IsMethod() const override { return false; }
    u32 get_MaxLength() const override { return mValue ? mValue->get_Allocated() : 0; }
    smart_ptr<I_PropertyContainer> get_Properties() const override { return mProperties; }

    // Stores a copy of the record buffer as record r.
    void Store(REC_ID r) { mStored[r] = mValue->Clone(true); }

    String mName;
    I_Table* mTable = nullptr;
    u32 mType = 0;
    smart_ptr<I_Value> mValue;
    std::map<REC_ID, smart_ptr<I_Value>> mStored;
    smart_ptr<I_PropertyContainer> mProperties;
    bool mNullable = true;
};

}  // namespace brik::test
