// The compound stores with a fixed key tied to records: a table's (record, name), a binary link's
// (left, right, name) and the database's kind-3 store (ULong, ULong, name).
#pragma once

#include "Resources/MessageTexts.h"
#include "Structure/KeyValues/KeyValue_WithKey.h"
#include "Structure/Links/Link2Ex_Imp/Link2Ex_Imp.h"

namespace brik {


class KeyValue_ForTable : public I_KeyValue_ForTable, public KeyValue_WithKey_imp, public ForeignPlugin_imp {
    BRIK_REFCOUNTED()
    BRIK_INTERFACE_TABLE_BEGIN(KeyValue_ForTable)
    BRIK_INTERFACE(I_KeyValue, iid::I_KeyValue)
    BRIK_INTERFACE(I_KeyValueEx, iid::I_KeyValueEx)
    BRIK_INTERFACE(I_KeyValue_ForTable, iid::I_KeyValue_ForTable)
    BRIK_INTERFACE(I_Storage, iid::I_Storage)
    BRIK_INTERFACE(I_SchemaStorable, iid::I_SchemaStorable)
    BRIK_INTERFACE(I_ForeignPlugin, iid::I_ForeignPlugin)
    BRIK_INTERFACE_TABLE_END()

  public:
    // The table is held uncounted: it holds the store.
    KeyValue_ForTable(I_Table* table, u32 id, String name, bool inMemory);

    smart_ptr<I_Table> get_Table() const override { return smart_ptr<I_Table>(mTable); }
    u32 get_Kind() const override { return kKeyValueForTable; }
    void InitKeyStructure(smart_ptr<KeyStructure> structure) override;
    void InitDefaultKeyStructure() override;
    bool IsKeyOfStructure(const I_Value* key) override;
    void CheckKeyMask(const I_Value* mask) override;

  private:
    I_Table* mTable;
};

class KeyValue_ForLink : public I_KeyValue_ForLink, public KeyValue_WithKey_imp, public ForeignPlugin_imp {
    BRIK_REFCOUNTED()
    BRIK_INTERFACE_TABLE_BEGIN(KeyValue_ForLink)
    BRIK_INTERFACE(I_KeyValue, iid::I_KeyValue)
    BRIK_INTERFACE(I_KeyValueEx, iid::I_KeyValueEx)
    BRIK_INTERFACE(I_KeyValue_ForLink, iid::I_KeyValue_ForLink)
    BRIK_INTERFACE(I_Storage, iid::I_Storage)
    BRIK_INTERFACE(I_SchemaStorable, iid::I_SchemaStorable)
    BRIK_INTERFACE(I_ForeignPlugin, iid::I_ForeignPlugin)
    BRIK_INTERFACE_TABLE_END()

  public:
    // The link is held uncounted: it holds the store.
    KeyValue_ForLink(I_Link* link, u32 id, String name, bool inMemory);

    smart_ptr<I_Link> get_Link() const override { return smart_ptr<I_Link>(mLink); }
    u32 get_Kind() const override { return kKeyValueForLink; }
    void InitKeyStructure(smart_ptr<KeyStructure> structure) override;
    void InitDefaultKeyStructure() override;
    bool IsKeyOfStructure(const I_Value* key) override;
    void CheckKeyMask(const I_Value* mask) override;

  private:
    I_Link* mLink;
};

class KeyValue_ForTables : public KeyValue_WithKey {
  public:
    using KeyValue_WithKey::KeyValue_WithKey;
    u32 get_Kind() const override { return kKeyValueForTables; }
    void InitKeyStructure(smart_ptr<KeyStructure> structure) override;
    void InitDefaultKeyStructure() override;
};

// The kernel's factories: the store made, its key structure set (not created).
smart_ptr<I_KeyValue> MakeKeyValueForTable(I_Table* table, u32 id, const String& name, bool inMemory);
smart_ptr<I_KeyValue> MakeKeyValueForLink(I_Link* link, u32 id, const String& name, bool inMemory);

// Non-empty, at most 128 characters, the first a letter, a digit or "_".
bool IsGoodKeyValueName(const String& name);

// Subscribers of the schema-changes channel hear of key-values made and dropped, whoever owns them.
void NotifyKeyValueChange(ActionType action, const String& name);

}  // namespace brik
