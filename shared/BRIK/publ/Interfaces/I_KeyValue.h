// A key-value store of a database (id 1101).
#pragma once

#include "Base/I_Unknown.h"
#include "Base/smart_ptr.h"
#include "Base/Types.h"
#include "Exceptions/Exceptions.h"
#include "Strings/String.h"
#include "Values/I_Value.h"

namespace brik {

class String;
struct I_Value;
struct I_OStream;

struct I_KeyValue : public I_Unknown {
    // What a table asks of the key-value stores it holds.
    virtual const String& get_Name() const { throw xFeatureError(ERR_FEATURE_NOT_SUPPORTED, "I_KeyValue::get_Name"); }
    virtual u32 get_ID() const { throw xFeatureError(ERR_FEATURE_NOT_SUPPORTED, "I_KeyValue::get_ID"); }
    // 1 for a database, 2 for a database with key, 3 for tables, 4 for a table, 5 for a link.
    virtual u32 get_Kind() const { throw xFeatureError(ERR_FEATURE_NOT_SUPPORTED, "I_KeyValue::get_Kind"); }
    virtual bool get_IsTemporary() const { throw xFeatureError(ERR_FEATURE_NOT_SUPPORTED, "I_KeyValue::get_IsTemporary"); }
    virtual void put_Compressed(bool compressed) {
        (void)compressed;
        throw xFeatureError(ERR_FEATURE_NOT_SUPPORTED, "I_KeyValue::put_Compressed");
    }
    virtual void Create() { throw xFeatureError(ERR_FEATURE_NOT_SUPPORTED, "I_KeyValue::Create"); }
    // Destroys the store's data.
    virtual void ThrowOut() { throw xFeatureError(ERR_FEATURE_NOT_SUPPORTED, "I_KeyValue::ThrowOut"); }
    // The pairs whose key matches the key mask and whose value matches the value mask (null: any);
    // a null key mask deletes every pair.
    virtual void DeleteByMask(const I_Value* keyMask, const I_Value* valueMask) {
        (void)keyMask, (void)valueMask;
        throw xFeatureError(ERR_FEATURE_NOT_SUPPORTED, "I_KeyValue::DeleteByMask");
    }

    // The pairs themselves (appended for the stores' users: SQL, server, tests).
    virtual u64 get_PairCount() const { throw xFeatureError(ERR_FEATURE_NOT_SUPPORTED, "I_KeyValue::get_PairCount"); }
    virtual bool get_Compressed() const { throw xFeatureError(ERR_FEATURE_NOT_SUPPORTED, "I_KeyValue::get_Compressed"); }
    // A new empty key of the store's key shape.
    virtual smart_ptr<I_Value> MakeNewKeyByStructure() {
        throw xFeatureError(ERR_FEATURE_NOT_SUPPORTED, "I_KeyValue::MakeNewKeyByStructure");
    }
    // Null when the key is absent; a value whose get_IsNull is true for a stored NULL.
    virtual smart_ptr<I_Value> Get(const String& key) {
        (void)key;
        throw xFeatureError(ERR_FEATURE_NOT_SUPPORTED, "I_KeyValue::Get");
    }
    virtual smart_ptr<I_Value> Get(smart_ptr<I_Value> key) {
        (void)key;
        throw xFeatureError(ERR_FEATURE_NOT_SUPPORTED, "I_KeyValue::Get");
    }
    virtual void Insert(const String& key, smart_ptr<I_Value> value) {
        (void)key, (void)value;
        throw xFeatureError(ERR_FEATURE_NOT_SUPPORTED, "I_KeyValue::Insert");
    }
    virtual void Insert(smart_ptr<I_Value> key, smart_ptr<I_Value> value) {
        (void)key, (void)value;
        throw xFeatureError(ERR_FEATURE_NOT_SUPPORTED, "I_KeyValue::Insert");
    }
    virtual void Update(const String& key, smart_ptr<I_Value> value) {
        (void)key, (void)value;
        throw xFeatureError(ERR_FEATURE_NOT_SUPPORTED, "I_KeyValue::Update");
    }
    virtual void Update(smart_ptr<I_Value> key, smart_ptr<I_Value> value) {
        (void)key, (void)value;
        throw xFeatureError(ERR_FEATURE_NOT_SUPPORTED, "I_KeyValue::Update");
    }
    virtual void Upsert(const String& key, smart_ptr<I_Value> value) {
        (void)key, (void)value;
        throw xFeatureError(ERR_FEATURE_NOT_SUPPORTED, "I_KeyValue::Upsert");
    }
    virtual void Upsert(smart_ptr<I_Value> key, smart_ptr<I_Value> value) {
        (void)key, (void)value;
        throw xFeatureError(ERR_FEATURE_NOT_SUPPORTED, "I_KeyValue::Upsert");
    }
    // False when the key is absent.
    virtual bool Delete(const String& key) {
        (void)key;
        throw xFeatureError(ERR_FEATURE_NOT_SUPPORTED, "I_KeyValue::Delete");
    }
    virtual bool Delete(smart_ptr<I_Value> key) {
        (void)key;
        throw xFeatureError(ERR_FEATURE_NOT_SUPPORTED, "I_KeyValue::Delete");
    }
    // Without a stream only the answer counts; level 0 (None) to 4 (VeryHigh).
    virtual bool Diagnose(I_OStream* stream, u32 level) {
        (void)stream, (void)level;
        throw xFeatureError(ERR_FEATURE_NOT_SUPPORTED, "I_KeyValue::Diagnose");
    }
};

}  // namespace brik
