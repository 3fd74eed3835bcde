// Stores whose key has several typed parts (a compound key), their text form with the database's
// key delimiter, masks (leading parts set, the rest NULL) and the free functions on compound keys.
#pragma once

#include <vector>

#include "Localization/I_Localizable.h"
#include "Structure/KeyValues/KeyValue_OnIndex.h"
#include "Values/Compound/Value_Compound.h"

namespace brik {

// One NULL part per code of the structure; index flavour: VarChar parts of 2,044 characters and
// VarBinary parts of 4,096 bytes, else room is made for each text or byte run put in. A code
// outside 3, 4, 5, 8, 9, 10, 11, 20, 22 raises "This type as KEY".
smart_ptr<I_Value> MakeKeyTemplate(const KeyStructure& structure, smart_ptr<I_Localizable> localizable,
                                   bool indexFlavour);
// Null for an empty text; fields split at "," and trimmed, read as type names (byName) or numbers.
smart_ptr<KeyStructure> ParseKeyStructure(const String& text, bool byName, bool check);
// Fills the key's parts from the text cut at the delimiter; answers the number of fields.
i32 ParseKey(const String& text, I_Value* key, char16_t delimiter);
// The parts' text forms joined by the delimiter; empty for a null key.
String FormatKey(const I_Value* key, char16_t delimiter);

class KeyValue_WithKey_imp : public KeyValue_OnIndex_imp {
  public:
    using KeyValue_OnIndex_imp::KeyValue_OnIndex_imp;
    ~KeyValue_WithKey_imp() override;

    u32 get_Kind() const override { return kKeyValueWithKey; }
    smart_ptr<I_Value> MakeNewKeyByStructure() override;
    void InitKeyStructure(smart_ptr<KeyStructure> structure) override;
    smart_ptr<I_Value> MakeNewIndexKey() override;
    smart_ptr<I_Value> MakeKey(const String& text) override;
    String KeyToString(smart_ptr<I_Value> key) override { return KeyText(key.get()); }
    void CheckKey(const I_Value* key) override;
    void CreateIndex() override;
    using KeyValue_OnIndex_imp::DeleteByMask;
    u32 DeleteByMask(const String& mask) override;
    u32 DeleteByMask(smart_ptr<I_Value> mask) override;
    // The owner's form: a ULong mask names the first part (a table's record).
    void DeleteByMask(const I_Value* keyMask, const I_Value* valueMask) override;
    smart_ptr<ArrayOfSmartPtrs<smart_ptr<Value_Variant_null>>> GetByMask(smart_ptr<I_Value> mask) override;
    KeyValuePairs GetByMask(const String& mask, u32 limit, u32 offset) override;

    virtual bool IsKeyOfStructure(const I_Value* key);
    virtual void CheckKeyMask(const I_Value* mask);
    // A mask from text: parts after the last field stay NULL.
    smart_ptr<I_Value> MakeKeyPattern(const String& text);

  protected:
    String KeyText(const I_Value* key) override;
    void BuildIndexKeyTemplate();
    [[noreturn]] void ThrowBadMask(const I_Value* mask);
    // The records and keys the mask selects, in key order.
    void CollectByMask(const I_Value* mask, std::vector<u32>* ids, std::vector<smart_ptr<I_Value>>* keys);

    smart_ptr<I_Value> mKeyTemplate;
    // 1-based positions of the String and VarBinary parts.
    std::vector<u32> mStringParts;
};

// The database's store of kind 2.
class KeyValue_WithKey : public KeyValue_WithKey_imp, public ForeignPlugin_imp {
    BRIK_REFCOUNTED()
    BRIK_INTERFACE_TABLE_BEGIN(KeyValue_WithKey)
    BRIK_INTERFACE(I_KeyValue, iid::I_KeyValue)
    BRIK_INTERFACE(I_KeyValueEx, iid::I_KeyValueEx)
    BRIK_INTERFACE(I_Storage, iid::I_Storage)
    BRIK_INTERFACE(I_SchemaStorable, iid::I_SchemaStorable)
    BRIK_INTERFACE(I_ForeignPlugin, iid::I_ForeignPlugin)
    BRIK_INTERFACE_TABLE_END()

  public:
    using KeyValue_WithKey_imp::KeyValue_WithKey_imp;
};

}  // namespace brik
