// Compound keys: templates, text forms, the stricter key check, masks and the compound index.
#include "Structure/KeyValues/KeyValue_WithKey.h"

#include <algorithm>
#include <cstring>
#include <string>

#include "Base/Invariant.h"
#include "IndexFactory/CreateIndex.h"
#include "Indexes/Compound/Index_Compound.h"
#include "Interfaces/I_DatabaseEx.h"
#include "Interfaces/I_Field.h"
#include "Locks/GlobalEngineLocker.h"
#include "Values/Binary/Value_Raw.h"
#include "Values/Value_Registry.h"
#include "Values/Value_string.h"

namespace brik {

namespace {

constexpr u32 kIndexBinaryBytes = 4096;

bool IsKeyPartType(u32 code) {
    switch (code) {
        case 3: case 4: case 5: case 8: case 9: case 10: case 11: case kTypeVarChar: case kTypeVarBinary: return true;
        default: return false;
    }
}

I_ValueCompound* AsCompound(const I_Value* value) {
    return value ? static_cast<I_ValueCompound*>(value->QueryInterface(iid::I_ValueCompound)) : nullptr;
}

smart_ptr<I_Localizable> LocalizableOf(I_Database* database) {
    auto* localizable = database ? QueryInterfaceAs<I_Localizable>(database, iid::I_Localizable) : nullptr;
    return smart_ptr<I_Localizable>(localizable);
}

}  // namespace

// ---------------------------------------------------------------- free functions

smart_ptr<I_Value> MakeKeyTemplate(const KeyStructure& structure, smart_ptr<I_Localizable> localizable,
                                   bool indexFlavour) {
    smart_ptr<ValueParts> parts(new ValueParts());
    for (u32 i = 0; i < structure.get_Count(); ++i) {
        const u32 code = structure[i];
        if (!IsKeyPartType(code)) throw xFeatureError(ERR_FEATURE_NOT_SUPPORTED, "This type as KEY");
        smart_ptr<I_Value> part;
        if (code == kTypeVarChar) {
            const int chars = indexFlavour ? static_cast<int>(kKeyValueIndexKeyChars) : 0;
            part = smart_ptr<I_Value>(new Value_string_null(chars, indexFlavour ? localizable : nullptr, BinaryCompare));
        } else if (code == kTypeVarBinary) {
            int room = indexFlavour ? static_cast<int>(kIndexBinaryBytes) : 0;
            part = smart_ptr<I_Value>(internal::CreateValue(code, 1, &room));
        } else {
            part = smart_ptr<I_Value>(internal::CreateValue(code, 1));
        }
        ZINVARIANT(part, "7: every key part type has a value factory");
        part->put_IsNull(true);
        parts->AddItem(part.get());
    }
    smart_ptr<I_Value> key(new Value_Compound(parts));
    key->put_IsNull(true);
    return key;
}

smart_ptr<KeyStructure> ParseKeyStructure(const String& text, bool byName, bool check) {
    if (text.isEmpty()) return nullptr;
    smart_ptr<KeyStructure> structure(new KeyStructure());
    i32 start = 0;
    while (start <= text.length()) {
        i32 comma = text.find(u',', start);
        if (comma < 0) comma = text.length();
        String field = text.mid(start, comma - start);
        field.trim();
        const u32 code = byName ? String2TypeCode(field.c_str()) : field.parseUInt();
        if (check && !IsKeyPartType(code)) {
            std::string message = "Type " + std::to_string(code) + " as a KEY";
            throw xFeatureError(ERR_FEATURE_NOT_SUPPORTED, message.c_str());
        }
        structure->AddItem(code);
        start = comma + 1;
    }
    return structure;
}

i32 ParseKey(const String& text, I_Value* key, char16_t delimiter) {
    if (text.isEmpty()) return 0;
    I_ValueCompound* compound = AsCompound(key);
    const u32 parts = compound ? compound->get_SubValueCount() : 0;
    i32 fields = 0;
    i32 start = 0;
    while (true) {
        i32 cut = text.find(delimiter, start);
        const i32 end = cut < 0 ? text.length() : cut;
        String field = text.mid(start, end - start);
        field.trim();
        ++fields;
        if (static_cast<u32>(fields) <= parts) {
            I_Value* part = compound->get_SubValue(static_cast<u16>(fields));
            switch (part->get_Category()) {
                case vcInteger:
                case vcUInteger: part->put_ULLong(field.parseULLong()); break;
                case vcString:
                    part->put_Allocated(static_cast<u32>(field.length()) * 2 + 2);
                    part->put_String(field);
                    break;
                case vcBinary: {
                    const char* utf8 = field.getBufferUtf8();
                    const u32 n = utf8 ? static_cast<u32>(std::strlen(utf8)) : 0;
                    if (auto* binary = static_cast<I_ValueBinary*>(part->QueryInterface(iid::I_ValueBinary)))
                        binary->put_Data(reinterpret_cast<const u8*>(utf8 ? utf8 : ""), n);
                    break;
                }
                default: break;
            }
        }
        if (cut < 0) break;
        start = cut + 1;
    }
    return fields;
}

String FormatKey(const I_Value* key, char16_t delimiter) {
    String text;
    const I_ValueCompound* compound = AsCompound(key);
    if (!compound) return text;
    for (u32 i = 1; i <= compound->get_SubValueCount(); ++i) {
        if (i > 1) text.append(delimiter);
        const I_Value* part = compound->get_SubValue(static_cast<u16>(i));
        if (part && !part->get_IsNull()) text.append(part->get_String());
    }
    return text;
}

// ---------------------------------------------------------------- the compound store

KeyValue_WithKey_imp::~KeyValue_WithKey_imp() {
    mStringParts.clear();
    mKeyTemplate = nullptr;
}

String KeyValue_WithKey_imp::KeyText(const I_Value* key) {
    if (key && !AsCompound(key)) return key->get_String();
    return FormatKey(key, KeyDelimiter());
}

void KeyValue_WithKey_imp::BuildIndexKeyTemplate() {
    ZINVARIANT(mKeyStructure, "7: a compound store has its key structure before its template");
    mKeyTemplate = MakeKeyTemplate(*mKeyStructure, LocalizableOf(mDatabase), true);
    mStringParts.clear();
    const I_ValueCompound* compound = AsCompound(mKeyTemplate.get());
    for (u32 i = 1; i <= compound->get_SubValueCount(); ++i) {
        const u32 type = compound->get_SubValue(static_cast<u16>(i))->get_Type();
        if (type == kTypeString || type == kTypeVarBinary) mStringParts.push_back(i);
    }
}

void KeyValue_WithKey_imp::InitKeyStructure(smart_ptr<KeyStructure> structure) {
    GlobalEngineLocker lock;
    // A compound store has no default structure.
    if (!structure || structure->get_Count() == 0) throw xFeatureError(ERR_FEATURE_NOT_SUPPORTED, "KeyValue WithKey without key structure");
    mKeyStructure = structure;
    BuildIndexKeyTemplate();
}

smart_ptr<I_Value> KeyValue_WithKey_imp::MakeNewKeyByStructure() {
    GlobalEngineLocker lock;
    if (!mKeyStructure) throw xFeatureError(ERR_FEATURE_NOT_SUPPORTED, "KeyValue WithKey without key structure");
    return MakeKeyTemplate(*mKeyStructure, LocalizableOf(mDatabase), false);
}

smart_ptr<I_Value> KeyValue_WithKey_imp::MakeNewIndexKey() {
    if (!mKeyStructure) throw xFeatureError(ERR_FEATURE_NOT_SUPPORTED, "KeyValue WithKey without key structure");
    return MakeKeyTemplate(*mKeyStructure, nullptr, true);
}

smart_ptr<I_Value> KeyValue_WithKey_imp::MakeKey(const String& text) {
    smart_ptr<I_Value> key = MakeNewKeyByStructure();
    const i32 fields = ParseKey(text, key.get(), KeyDelimiter());
    return static_cast<u32>(fields) == AsCompound(key.get())->get_SubValueCount() ? key : nullptr;
}

void KeyValue_WithKey_imp::CreateIndex() {
    if (!mKeyTemplate) BuildIndexKeyTemplate();
    mIndexFile = MakePartFile(kKeyValuePart_Index);
    auto* ex = mDatabase ? QueryInterfaceAs<I_DatabaseEx>(mDatabase, iid::I_DatabaseEx) : nullptr;
    const u32 indexID = ex ? ex->GetNextFileID(false) : 0;
    const String name("KeyValue_CompoundUniqueIndex");
    if (AsCompound(mKeyTemplate.get())->get_IsVariableLength())
        mIndex = smart_ptr<I_Index>(new Index_Compound(mKeyTemplate.get(), {}, mIndexFile, indexID, name, true));
    else
        mIndex = smart_ptr<I_Index>(
            brik::CreateIndex(kIndexKind_Unique, nullptr, mKeyTemplate, mIndexFile, indexID, name, nullptr, nullptr));
    ZINVARIANT(mIndex, "7: the compound and unique index kinds exist");
}

bool KeyValue_WithKey_imp::IsKeyOfStructure(const I_Value* key) {
    const I_ValueCompound* compound = AsCompound(key);
    const I_ValueCompound* shape = AsCompound(mKeyTemplate.get());
    if (!compound || !shape || compound->get_SubValueCount() != shape->get_SubValueCount()) return false;
    for (u32 i = 1; i <= shape->get_SubValueCount(); ++i)
        if (compound->get_SubValue(static_cast<u16>(i))->get_Type() != shape->get_SubValue(static_cast<u16>(i))->get_Type())
            return false;
    return true;
}

void KeyValue_WithKey_imp::CheckKey(const I_Value* key) {
    if (!key || key->get_IsNull()) ThrowBadKey(nullptr, "Key must not be NULL.");
    if (!AsCompound(key)) ThrowBadKey(key, "Key must be a compound value.");
    if (!mKeyTemplate) BuildIndexKeyTemplate();
    if (!IsKeyOfStructure(key)) ThrowBadKey(key, "Key must be corresponded to KeyStructure.");
    const I_ValueCompound* compound = AsCompound(key);
    for (u32 position : mStringParts) {
        const I_Value* part = compound->get_SubValue(static_cast<u16>(position));
        if (part->get_IsNull() || part->get_Length() == 0) ThrowBadKey(key, "Key must not be empty.");
        if (part->get_Length() > kKeyValueMaxKeyChars) {
            String reason("Any key part length must be less than ");
            reason.addUInt(kKeyValueMaxKeyChars);
            reason.append(" chars.");
            ThrowBadKey(KeyText(key), reason);
        }
    }
}

void KeyValue_WithKey_imp::ThrowBadMask(const I_Value* mask) {
    String text("Key mask: \"");
    text.append(FormatKey(mask, KeyDelimiter()));
    text.append("\"");
    throw xFeatureError(ERR_FEATURE_NOT_SUPPORTED, text.c_str());
}

void KeyValue_WithKey_imp::CheckKeyMask(const I_Value* mask) {
    const I_ValueCompound* compound = AsCompound(mask);
    if (!compound || !mKeyStructure || mKeyStructure->get_Count() == 0 ||
        compound->get_SubValueCount() != mKeyStructure->get_Count())
        ThrowBadMask(mask);
    const I_Value* first = compound->get_SubValue(1);
    if (first->get_IsNull() || first->get_String().isEmpty()) ThrowBadMask(mask);
}

smart_ptr<I_Value> KeyValue_WithKey_imp::MakeKeyPattern(const String& text) {
    smart_ptr<I_Value> key = MakeNewKeyByStructure();
    if (!AsCompound(key.get())) throw xFeatureError(ERR_FEATURE_NOT_SUPPORTED, "KeyPattern against not-structured KeyValue");
    if (text.isEmpty()) ThrowBadKey(text, String("Key pattern must not be empty."));
    if (text.charAt(text.length() - 1) == KeyDelimiter())
        ThrowBadKey(text, String("Key pattern must not be ended with key delimiter."));
    ParseKey(text, key.get(), KeyDelimiter());
    return key;
}

void KeyValue_WithKey_imp::CollectByMask(const I_Value* mask, std::vector<u32>* ids,
                                         std::vector<smart_ptr<I_Value>>* keys) {
    auto* compound = dynamic_cast<Index_Compound*>(mIndex.get());
    // An index over fixed-length keys has no prefix search: a mask finds nothing there.
    if (!compound) return;
    smart_ptr<IndexValueArray> values(new IndexValueArray());
    compound->FindByPrefix(mask, values.get());
    for (u32 i = 0; i < values->get_Count(); ++i) {
        I_Value* value = (*values)[i];
        const u32 id = mIndex->FindSingleValue(value);
        if (id == 0) continue;
        ids->push_back(id);
        if (keys) keys->push_back(smart_ptr<I_Value>(value));
    }
}

smart_ptr<ArrayOfSmartPtrs<smart_ptr<Value_Variant_null>>> KeyValue_WithKey_imp::GetByMask(smart_ptr<I_Value> mask) {
    CheckKeyMask(mask.get());
    EnsureOpen();
    std::vector<u32> ids;
    CollectByMask(mask.get(), &ids, nullptr);
    if (ids.empty()) return nullptr;
    smart_ptr<ArrayOfSmartPtrs<smart_ptr<Value_Variant_null>>> result(
        new ArrayOfSmartPtrs<smart_ptr<Value_Variant_null>>(static_cast<u32>(ids.size())));
    for (u32 id : ids) {
        smart_ptr<Value_Variant_null> variant(new Value_Variant_null());
        ReadValueRecord(id, variant.get());
        result->AddItem(variant.get());
    }
    return result;
}

KeyValuePairs KeyValue_WithKey_imp::GetByMask(const String& maskText, u32 limit, u32 offset) {
    smart_ptr<I_Value> mask = MakeKeyPattern(maskText);
    CheckKeyMask(mask.get());
    EnsureOpen();
    std::vector<u32> ids;
    std::vector<smart_ptr<I_Value>> keys;
    CollectByMask(mask.get(), &ids, &keys);
    const u64 n = ids.size();
    u64 from = 1, to = n;
    if (limit == 0xFFFFFFFFu || (offset == 0 && u64(offset) + limit >= n)) {
    } else if (limit == 0 || offset >= n) {
        to = 0;
    } else {
        from = u64(offset) + 1;
        to = std::min<u64>(n, u64(offset) + limit);
    }
    KeyValuePairs pairs;
    for (u64 p = from; p <= to && p >= 1; ++p) {
        smart_ptr<Value_Variant_null> variant(new Value_Variant_null());
        ReadValueRecord(ids[p - 1], variant.get());
        pairs.emplace_back(keys[p - 1], variant);
    }
    return pairs;
}

u32 KeyValue_WithKey_imp::DeleteByMask(smart_ptr<I_Value> mask) {
    if (!mask) {
        const u32 count = mPairCount;
        ThrowOut();
        Create();
        return count;
    }
    CheckKeyMask(mask.get());
    EnsureOpen();
    auto* compound = dynamic_cast<Index_Compound*>(mIndex.get());
    if (!compound) return 0;
    smart_ptr<I_RowSet> removed = compound->RemoveByPrefix(mask.get());
    if (!removed || removed->get_IsEmpty()) return 0;
    std::vector<u32> ids;
    smart_ptr<I_SetIterator> it = removed->MakeNewIterator();
    for (REC_ID r = it->FirstItem(); r != 0; r = it->NextItem()) ids.push_back(r);
    // Highest first: each release may lower the last id, which then cuts the files only once.
    std::sort(ids.rbegin(), ids.rend());
    for (u32 id : ids) {
        mVariant->put_IsNull(true);
        WriteValueRecord(id, mVariant.get());
        ReleaseRecID(id);
    }
    return static_cast<u32>(ids.size());
}

u32 KeyValue_WithKey_imp::DeleteByMask(const String& maskText) { return DeleteByMask(MakeKeyPattern(maskText)); }

void KeyValue_WithKey_imp::DeleteByMask(const I_Value* keyMask, const I_Value* valueMask) {
    GlobalEngineLocker lock;
    if (!keyMask || AsCompound(keyMask)) {
        KeyValue_OnIndex_imp::DeleteByMask(keyMask, valueMask);
        return;
    }
    // A record id: every pair whose first part is that record.
    smart_ptr<I_Value> mask = MakeNewKeyByStructure();
    AsCompound(mask.get())->get_SubValue(1)->put_ULLong(keyMask->get_ULLong());
    DeleteByMask(mask);
}

}  // namespace brik
