// A key-value store of a database (id 1101).
#pragma once

#include "Base/I_Unknown.h"
#include "Base/Types.h"
#include "Exceptions/Exceptions.h"

namespace brik {

class String;
struct I_Value;

struct I_KeyValue : public I_Unknown {
    // What a table asks of the key-value stores it holds.
    virtual const String& get_Name() const { throw xFeatureError(0xA000, "I_KeyValue::get_Name"); }
    virtual u32 get_ID() const { throw xFeatureError(0xA000, "I_KeyValue::get_ID"); }
    // 1 for a database, 2 for a database with key, 3 for tables, 4 for a table, 5 for a link.
    virtual u32 get_Kind() const { throw xFeatureError(0xA000, "I_KeyValue::get_Kind"); }
    virtual bool get_IsTemporary() const { throw xFeatureError(0xA000, "I_KeyValue::get_IsTemporary"); }
    virtual void put_Compressed(bool compressed) {
        (void)compressed;
        throw xFeatureError(0xA000, "I_KeyValue::put_Compressed");
    }
    virtual void Create() { throw xFeatureError(0xA000, "I_KeyValue::Create"); }
    // Destroys the store's data.
    virtual void ThrowOut() { throw xFeatureError(0xA000, "I_KeyValue::ThrowOut"); }
    // The pairs whose key matches the key mask and whose value matches the value mask (null: any);
    // a null key mask deletes every pair.
    virtual void DeleteByMask(const I_Value* keyMask, const I_Value* valueMask) {
        (void)keyMask, (void)valueMask;
        throw xFeatureError(0xA000, "I_KeyValue::DeleteByMask");
    }
};

}  // namespace brik
