// Links on values: a right record is linked to a left record when its pointer field holds the
// left record's key value. Nothing is stored by the link; linking writes the key value into the
// pointer field, unlinking writes NULL, and every question becomes a search of field values.
#pragma once

#include "Records/ForeignPlugin.h"
#include "Structure/Fields/Dependencies.h"
#include "Structure/Fields/Field_Imp.h"
#include "Structure/Links/BinaryLink/Binary_Link_Imp.h"
#include "Structure/Links/Link2Ex_Imp/Link2Ex_Imp.h"

namespace brik {

// Schema rows a stored link on values adds to the link base's.
namespace link_prop {
inline constexpr i32 kLeftField = 104;
inline constexpr i32 kRightField = 105;
}  // namespace link_prop

// The key and pointer fields of a link on values (1-based; the one-field link ignores the index).
struct I_LinkOnValues : public I_Unknown {
    virtual u16 get_FieldCount() const = 0;
    virtual smart_ptr<I_Field> get_PrimaryKeyField(u16 index) const = 0;
    virtual smart_ptr<I_Field> get_ForeignKeyField(u16 index) const = 0;
};

// The value-link helpers both value kinds share (no lock: the callers hold it).
namespace valuelink {
// Writes the value into the field of record r, keeping the field's index in step (old entry out,
// new entry in, a NULL value being the NULL entry).
void WriteStoredValue(Field_Imp* field, REC_ID r, I_Value* value);
// Writes the value into the field of every record of the set: one "ApplyFormula" task when the
// table's write rules make one, else record by record as above.
void WriteValueToSet(Field_Imp* field, const RowSetPtr& set, I_Value* value);
// xConstraintError 0x23501 naming the field and its table.
[[noreturn]] void ThrowNotNullable(const Field_Imp* field);
// The field's default: its default value, else the value of its default expression, else NULL.
smart_ptr<I_Value> DefaultOf(Field_Imp* field, bool withExpression);
Field_Imp* FieldImpOf(I_Field* field);
// Small words of the messages and walks: a record id as text, a table's name ("" for none), the
// ids of a set in its order.
String Decimal(REC_ID value);
const char16_t* NameOf(const I_Table* table);
std::vector<REC_ID> IdsOf(const RowSetPtr& set);
}  // namespace valuelink

// The two get_Kind answers (link kind, schema object kind) sit in bases of their own.
class Link_On_Values_Base : public Link2Ex_Imp {
  public:
    using Link2Ex_Imp::Link2Ex_Imp;
    ELinkKind get_Kind() const override { return kRdbLink; }
};

class Link_On_Values_Consumer : public Consumer_Imp {
  public:
    ESchemaObjectKind get_Kind() const override { return ESchemaObjectKind::kLink; }
};

// One key field (left table) and one pointer field (right table).
class Link_On_Values : public Link_On_Values_Base,
                       public I_LinkOnValues,
                       public Link_On_Values_Consumer,
                       public ForeignPlugin_imp {
    BRIK_REFCOUNTED()
    BRIK_INTERFACE_TABLE_BEGIN(Link_On_Values)
    BRIK_INTERFACE(I_Link, iid::I_Link)
    BRIK_INTERFACE(I_LinkOnValues, iid::I_LinkOnValues)
    BRIK_INTERFACE(I_Consumer, iid::I_Consumer)
    BRIK_INTERFACE(I_SchemaStorable, iid::I_SchemaStorable)
    BRIK_INTERFACE(I_ForeignPlugin, iid::I_ForeignPlugin)
    BRIK_INTERFACE_TABLE_END()

  public:
    // Both fields must be fields of the kernel (0x99513 otherwise). With the register flag the
    // link enters the link lists of both tables. The integrity flag starts on.
    Link_On_Values(smart_ptr<I_Database> database, u32 id, String name, I_Field* keyField, I_Field* ptrField,
                   EOnDeletion onDelete, EOnUpdate onUpdate, bool registered, bool temporary);
    ~Link_On_Values() override;

    // ---- link face
    using Link_On_Values_Base::get_Kind;
    // Leaves the link lists of its tables (the link owns no file).
    void ThrowOut() override;
    bool get_IsSystem() const override;
    smart_ptr<I_Table> get_Table(u32 index) const override;
    smart_ptr<I_Table> get_Owner() const override;
    void put_Owner(smart_ptr<I_Table> owner) override;
    u32 get_Count() const override;
    bool get_IsLinked(const LinkedPair& pair) const;
    void LinkRecords(const LinkedPair& pair) override;
    void UnlinkRecords(const LinkedPair& pair) override;
    // Every right record linked to a left record; a call for another table does nothing.
    void UnlinkRecords(REC_ID record, I_Table* table);
    void OnTriggerAdded(I_Trigger* trigger) override;
    void OnTriggerRemoved(I_Trigger* trigger) override;
    void ChangeName(const String& newName) override;
    void LoadFromSchema() override;
    void StoreToSchema() override;
    REC_ID get_LastLinkedLeftRecID() const { return 0xFFFFFFFFu; }
    REC_ID get_LastLinkedRightRecID() const { return 0xFFFFFFFFu; }

    // ---- I_LinkOnValues
    u16 get_FieldCount() const override { return 1; }
    smart_ptr<I_Field> get_PrimaryKeyField(u16) const override { return mKeyField; }
    smart_ptr<I_Field> get_ForeignKeyField(u16) const override { return mPtrField; }

    // ---- two-table primitives (key side: One, pointer side: Many)
    u16 get_LeftType() const override { return kLinkSide_One; }
    u16 get_RightType() const override { return mPtr->get_Unique() ? kLinkSide_One : kLinkSide_Many; }
    u32 CountLinkedFrom1ToMany(REC_ID record) const override;
    u32 CountLinkedFromManyTo1(REC_ID record) const override;
    RowSetPtr FindLinkedFrom1ToMany(REC_ID record) const override;
    RowSetPtr FindLinkedFromManyTo1(REC_ID record) const override;
    RowSetPtr FindAllLinkedInManyTable() const override;
    RowSetPtr FindAllLinkedIn1Table() const override;
    void LinkRecords_Checked(const LinkedPair& pair, const bool checks[2], bool checkAlreadyLinked) override;
    smart_ptr<I_IndexIterator> get_IndexIterator(I_Table* table, u16 side) override;

    // ---- referential actions (the table's record operations call them)
    bool IsUpdateAllowedFor(I_Table* table, REC_ID record, bool) override;
    bool IsDeletionAllowedFor(I_Table* table, REC_ID record, bool) override;
    void DeleteLinkedRecords(REC_ID record, I_Table* table, bool calledByTable) override;
    void DeleteAllLinkedRecords(I_Table* table, bool) override;
    void UpdateLinkedRecords(REC_ID record, I_Table* table, bool checkDone) override;

    // ---- consumer part
    String get_Description() const override;

    // ---- own
    // The records of toField's table whose toField holds the stored fromField value of record;
    // null for record 0, a NULL or unreadable value, or no such record. No lock.
    RowSetPtr FindByStoredValue(REC_ID record, Field_Imp* fromField, Field_Imp* toField, bool asArray) const;
    bool get_Integrity() const { return mIntegrity; }
    // Switched off by a database copy while it copies records: every check then answers true.
    void put_Integrity(bool on) { mIntegrity = on; }
    Field_Imp* get_KeyFieldImp() const { return mKey; }
    Field_Imp* get_PtrFieldImp() const { return mPtr; }

  private:
    void CheckWritable() const;
    bool IsSelfLink() const { return mLeft == mRight; }
    // The key check and the pointer check of an update or add.
    bool KeyCheckPasses(REC_ID record) const;
    bool PointerCheckPasses() const;
    void SetPointersOfSet(const RowSetPtr& set, I_Value* value);

    smart_ptr<I_Field> mKeyField;
    smart_ptr<I_Field> mPtrField;
    Field_Imp* mKey;
    Field_Imp* mPtr;
    smart_ptr<I_Value> mKeyBuffer;
    smart_ptr<I_Value> mPtrBuffer;
    smart_ptr<I_Value> mLinkBuffer;
    I_Table* mLeft;
    I_Table* mRight;
    bool mIntegrity = true;
};

}  // namespace brik
