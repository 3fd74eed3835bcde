// The kernel's own faces of a key-value store: the extended store (1151), its iterator (1152) and
// the owner faces of a table's (1102) and a link's (1103) store.
#pragma once

#include <utility>
#include <vector>

#include "Arrays/Array.h"
#include "Base/InterfaceIds.h"
#include "Base/smart_ptr.h"
#include "Interfaces/I_KeyValue.h"
#include "Interfaces/I_Link.h"
#include "Interfaces/I_Table.h"
#include "Strings/String.h"
#include "Values/I_Value.h"
#include "Values/Variant/Value_Variant.h"

namespace brik {

struct I_OStream;

enum EKeyValueKind : u32 {
    kKeyValueUnknown = 0,
    kKeyValueDefault = 1,
    kKeyValueWithKey = 2,
    kKeyValueForTables = 3,
    kKeyValueForTable = 4,
    kKeyValueForLink = 5,
};

// Attributes given at creation.
inline constexpr u32 kKeyValueAttr_None = 0;
inline constexpr u32 kKeyValueAttr_Compressed = 2;
inline constexpr u32 kKeyValueAttr_Temporary = 4;
inline constexpr u32 kKeyValueAttr_RAM = 8;

using KeyStructure = ArrayOfSimples<unsigned int>;
// One pair of GetByMask's text form: {key, value}.
using KeyValuePair = std::pair<smart_ptr<I_Value>, smart_ptr<Value_Variant_null>>;
using KeyValuePairs = std::vector<KeyValuePair>;
using KeyValueVariants = std::vector<smart_ptr<Value_Variant_null>>;

// Walks a store's pairs in key order. Outputs are the iterator's own objects, valid until its next
// move or read; a move that finds no pair answers false and leaves them alone.
struct I_KeyValueIterator : public I_Unknown {
    virtual bool First() = 0;
    virtual bool First(I_Value** key, smart_ptr<I_Value>* value) = 0;
    virtual bool Last() = 0;
    virtual bool Last(I_Value** key, smart_ptr<I_Value>* value) = 0;
    virtual bool Next() = 0;
    virtual bool Next(I_Value** key, smart_ptr<I_Value>* value) = 0;
    virtual bool Prev() = 0;
    virtual bool Prev(I_Value** key, smart_ptr<I_Value>* value) = 0;
    virtual bool FirstVariant(I_Value** key, Value_Variant** variant) = 0;
    virtual bool LastVariant(I_Value** key, Value_Variant** variant) = 0;
    virtual bool NextVariant(I_Value** key, Value_Variant** variant) = 0;
    virtual bool PrevVariant(I_Value** key, Value_Variant** variant) = 0;
    virtual void get_Key(I_Value** key) = 0;
    virtual void get_Variant(Value_Variant** variant) = 0;
    virtual void get_Pair(I_Value** key, Value_Variant** variant) = 0;
};

// What the kernel asks of a store beyond I_KeyValue; no lock of its own but where noted.
struct I_KeyValueEx : public I_KeyValue {
    using I_KeyValue::DeleteByMask;
    // Takes the engine lock.
    virtual void InitKeyStructure(smart_ptr<KeyStructure> structure) = 0;
    virtual smart_ptr<I_Value> MakeNewIndexKey() = 0;
    virtual smart_ptr<I_KeyValueIterator> CreateIterator() = 0;
    virtual void InsertVariant(smart_ptr<I_Value> key, smart_ptr<Value_Variant_null> variant) = 0;
    virtual void UpdateVariant(smart_ptr<I_Value> key, smart_ptr<Value_Variant_null> variant) = 0;
    virtual void UpsertVariant(smart_ptr<I_Value> key, smart_ptr<Value_Variant_null> variant) = 0;
    // The store's scratch variant holding the value, or null when the key is absent.
    virtual smart_ptr<Value_Variant_null> GetVariant(smart_ptr<I_Value> key) = 0;
    virtual u32 DeleteByMask(const String& mask) = 0;
    virtual u32 DeleteByMask(smart_ptr<I_Value> mask) = 0;
    virtual u32 DeleteByRegEx(const String& pattern) = 0;
    virtual u32 DeleteAll() = 0;
    virtual smart_ptr<ArrayOfSmartPtrs<smart_ptr<Value_Variant_null>>> GetByMask(smart_ptr<I_Value> mask) = 0;
    virtual KeyValuePairs GetByMask(const String& mask, u32 limit, u32 offset) = 0;
    virtual u32 GetRecID(smart_ptr<I_Value> key) = 0;
    virtual smart_ptr<Value_Variant_null> GetVariantByRecID(u32 id) = 0;
    virtual smart_ptr<I_Value> MakeKey(const String& text) = 0;
    virtual String KeyToString(smart_ptr<I_Value> key) = 0;
    // Takes the engine lock.
    virtual void Compact() = 0;
};

struct I_KeyValue_ForTable : public I_Unknown {
    virtual smart_ptr<I_Table> get_Table() const = 0;
};

struct I_KeyValue_ForLink : public I_Unknown {
    virtual smart_ptr<I_Link> get_Link() const = 0;
};

}  // namespace brik
