// The constraint classes a table keeps: primary key, unique, check, foreign key and index over one
// field, and unique or index over a compound index. Each answers I_Constraint and, for its system-table
// rows, I_SchemaStorable (kind 12).
#pragma once

#include <vector>

#include "Base/smart_ptr.h"
#include "Structure/Fields/Dependencies.h"
#include "Interfaces/I_Constraint.h"
#include "Structure/Tables/SchemaStorable_Impl.h"

namespace brik {

class Field_Imp;
class Index_Imp;
class Table;
struct I_ENode;
struct I_Value;
struct I_Table;

class Constraint_Imp : public I_Constraint, public I_SchemaStorable_Impl, public noncopyable {
    BRIK_REFCOUNTED()
    BRIK_INTERFACE_TABLE_BEGIN(Constraint_Imp)
    BRIK_INTERFACE(I_Constraint, ::brik::iid::I_Constraint)
    BRIK_INTERFACE(I_SchemaStorable, ::brik::iid::I_SchemaStorable)
    BRIK_INTERFACE_TABLE_END()

  public:
    Constraint_Imp(String name, i32 level, bool temporary);
    ~Constraint_Imp() override;

    // At level 4 with a stream: a section naming the constraint and a warning per calculated
    // field that is not at least immutable. Always true.
    bool Diagnose(I_OStream* stream, i32 level, Node_Explain* explain) override;
    // Operations a class leaves alone do nothing: checks pass, getters answer null, false or 0.
    void CheckBeforeInsert() override {}
    void CheckBeforeUpdate(REC_ID) override {}
    void CheckBeforeBulkUpdate(I_Set*) override {}
    void CheckBeforeDelete(REC_ID) override {}
    REC_ID FindConflict() override { return 0; }
    void AfterUpdate(REC_ID) override {}
    void CascadeDelete(REC_ID) override {}
    bool get_IsEnabled() const override { return mEnabled; }
    void put_IsEnabled(bool enabled) override { mEnabled = enabled; }
    i32 get_Level() const override { return mLevel; }
    bool get_IsTemporary() const override { return mTemporary; }
    bool get_IsCompound() const override { return false; }
    const String& get_Name() const override { return mName; }
    // Refused on a read-only schema (0x51503); a persistent constraint writes "Name", a temporary one
    // only counts a change.
    void put_Name(const String& name) override;
    I_Field* get_Field(u16) const override { return nullptr; }
    void put_Field(u16, I_Field*) override {}
    u16 get_FieldCount() const override { return 0; }
    bool get_IsOnField(const I_Field*) const override { return false; }
    bool get_IsOnLink(const I_Link*) const override { return false; }
    I_Link* get_Link() const override { return nullptr; }
    I_Index* get_Index() const override { return nullptr; }
    void Apply() override {}
    void Remove() override {}
    void Attach() override {}

    bool get_IsPersistent() const override { return !mTemporary; }
    // Name, Level and Kind; a temporary constraint only counts a change.
    void SaveSchemaItem() override;

    // The table whose name the errors give (null when unknown).
    virtual I_Table* get_KeyTable() const { return nullptr; }

  protected:
    String KeyTableName() const;

    String mName;
    bool mEnabled = true;
    bool mTemporary;
    i32 mLevel;
};

// Over one field (null: a check on no field).
class Constraint_Imp_1 : public Constraint_Imp {
  public:
    Constraint_Imp_1(String name, i32 level, bool temporary, I_Field* field);
    I_Field* get_Field(u16 position) const override;
    void put_Field(u16 position, I_Field* field) override;
    u16 get_FieldCount() const override { return mField ? 1 : 0; }
    bool get_IsOnField(const I_Field* field) const override { return field && field == mField.get(); }
    I_Index* get_Index() const override;
    I_Table* get_KeyTable() const override;
    // The base, then ConstrFieldID when there is a field.
    void SaveSchemaItem() override;

  protected:
    Field_Imp* FieldImp() const;
    smart_ptr<I_Field> mField;
};

// Over an ordered list of fields.
class Constraint_Imp_N : public Constraint_Imp {
  public:
    Constraint_Imp_N(String name, i32 level, bool temporary, std::vector<I_Field*> fields);
    I_Field* get_Field(u16 position) const override;
    void put_Field(u16 position, I_Field* field) override;
    u16 get_FieldCount() const override { return static_cast<u16>(mFields.size()); }
    bool get_IsOnField(const I_Field* field) const override;
    I_Table* get_KeyTable() const override;

  protected:
    std::vector<smart_ptr<I_Field>> mFields;
};

// The links of the foreign keys that reference a key, asked before the key's records change.
class DependableFromLink {
  public:
    explicit DependableFromLink(I_Table* table) : mKeyTable(table) {}
    void AddDependentLink(I_Link* link);
    void RemoveDependentLink(I_Link* link);
    u32 get_DependentLinkCount() const { return static_cast<u32>(mLinks.size()); }
    // 0x23502 with the key table's and the refusing link's names.
    void CheckDependentsAllowUpdate(REC_ID r) const;
    void CheckDependentsAllowDeletion(REC_ID r) const;
    // 0x2350F listing the links' names joined by ", ".
    void CheckNoDependents(const String& constraintName) const;
    void UpdateDependents(REC_ID r) const;
    void DeleteDependents(REC_ID r) const;

  protected:
    REC_ID RecordOrCurrent(REC_ID r) const;
    I_Table* mKeyTable;
    std::vector<smart_ptr<I_Link>> mLinks;
};

class Constraint_Unique;

// Shared by the primary key and the unique key: the checks differ by the error and the NULL rule.
class Constraint_Key_1 : public Constraint_Imp_1, public DependableFromLink {
  public:
    Constraint_Key_1(String name, i32 level, bool temporary, I_Field* field, bool primary);
    void CheckBeforeInsert() override;
    void CheckBeforeUpdate(REC_ID r) override;
    void CheckBeforeBulkUpdate(I_Set* records) override;
    void CheckBeforeDelete(REC_ID r) override { CheckDependentsAllowDeletion(r); }
    REC_ID FindConflict() override;
    void AfterUpdate(REC_ID r) override { UpdateDependents(r); }
    void CascadeDelete(REC_ID r) override { DeleteDependents(r); }
    void put_IsEnabled(bool enabled) override;
    void Remove() override;

  protected:
    [[noreturn]] void ThrowViolation() const;
    // The other key kind over the same field keeps the field unique.
    bool OtherKeyOnField() const;
    bool mPrimary;
};

class Constraint_PrimaryKey_1 : public Constraint_Key_1 {
  public:
    Constraint_PrimaryKey_1(String name, i32 level, bool temporary, I_Field* field)
        : Constraint_Key_1(std::move(name), level, temporary, field, true) {}
    u32 get_Kind() const override { return 0; }
    // A NULL or repeated stored value refuses; then the field becomes NOT NULL and unique.
    void Apply() override;
    void Attach() override;
};

class Constraint_Unique : public Constraint_Key_1 {
  public:
    Constraint_Unique(String name, i32 level, bool temporary, I_Field* field)
        : Constraint_Key_1(std::move(name), level, temporary, field, false) {}
    u32 get_Kind() const override { return 1; }
    void Apply() override;
    void Attach() override;
};

class Constraint_Index : public Constraint_Imp_1 {
  public:
    Constraint_Index(String name, i32 level, bool temporary, I_Field* field)
        : Constraint_Imp_1(std::move(name), level, temporary, field) {}
    u32 get_Kind() const override { return 4; }
    void Apply() override;
    void Remove() override;
};

// The consumer face (353) of a check constraint: the goods its expression uses (what answers
// I_Goods among its fields; the sequences the compiler hands over are added through this face).
// Kind and name are the constraint's; its references are the constraint's.
class CheckConsumer : public Consumer_Imp {
  public:
    explicit CheckConsumer(Constraint_Imp* owner) : mOwner(owner) {}
    ~CheckConsumer() override { RemoveAllGoods(); }
    u32 AddRef() const override;
    u32 Release() const override;
    u32 get_RefsCount() const override { return mOwner->get_RefsCount(); }
    void* QueryInterface(u32 id) const override;
    ESchemaObjectKind get_Kind() const override { return ESchemaObjectKind::kConstraint; }
    // "constraint 'name'"
    String get_Description() const override;

  private:
    Constraint_Imp* mOwner;
};

// The expression must hold for the current values (and, on Apply, for every stored record). A
// NULL result holds, as in SQL.
class Constraint_Check_Imp {
  public:
    Constraint_Check_Imp(Constraint_Imp* owner, smart_ptr<I_ENode> expression, String text);
    const String& get_ExpressionText() const { return mText; }
    I_Consumer* get_Consumer() { return &mConsumer; }

  protected:
    void Check(I_Table* table, const String& name, REC_ID r) const;
    void CheckAll(I_Table* table, const String& name) const;
    void UseFieldGoods(I_Field* field);
    smart_ptr<I_ENode> mExpression;
    String mText;
    CheckConsumer mConsumer;
};

class Constraint_Check : public Constraint_Imp_1, public Constraint_Check_Imp {
  public:
    Constraint_Check(String name, i32 level, bool temporary, I_Field* field, smart_ptr<I_ENode> expression,
                     String text);
    u32 get_Kind() const override { return 2; }
    void CheckBeforeInsert() override { Check(get_KeyTable(), mName, 0); }
    void CheckBeforeUpdate(REC_ID) override { Check(get_KeyTable(), mName, 0); }
    bool get_IsOnField(const I_Field* field) const override { return !mField || Constraint_Imp_1::get_IsOnField(field); }
    void Apply() override { CheckAll(get_KeyTable(), mName); }
    // A dropped constraint uses nothing any more: its goods are free to change.
    void Remove() override { mConsumer.RemoveAllGoods(); }
    void SaveSchemaItem() override;
    void* QueryInterface(u32 id) const override;
    // A check over no field is still the rule of one table: its records are the ones checked.
    void BindTable(I_Table* table) { mBoundTable = table; }
    I_Table* get_KeyTable() const override { return mField ? Constraint_Imp_1::get_KeyTable() : mBoundTable; }

  private:
    I_Table* mBoundTable = nullptr;
};

class Constraint_Check_N : public Constraint_Imp_N, public Constraint_Check_Imp {
  public:
    Constraint_Check_N(String name, i32 level, bool temporary, std::vector<I_Field*> fields,
                       smart_ptr<I_ENode> expression, String text);
    u32 get_Kind() const override { return 2; }
    void CheckBeforeInsert() override { Check(get_KeyTable(), mName, 0); }
    void CheckBeforeUpdate(REC_ID) override { Check(get_KeyTable(), mName, 0); }
    bool get_IsOnField(const I_Field* field) const override {
        return mFields.empty() || Constraint_Imp_N::get_IsOnField(field);
    }
    // Without fields the expression is evaluated once.
    void Apply() override;
    void Remove() override { mConsumer.RemoveAllGoods(); }
    void SaveSchemaItem() override;
    void* QueryInterface(u32 id) const override;
};

// A reference through a link to a key (primary or unique) of one field.
class Constraint_ForeignKey : public Constraint_Imp_1 {
  public:
    Constraint_ForeignKey(String name, i32 level, bool temporary, I_Field* field, I_Link* link,
                          Constraint_Key_1* referencedKey);
    u32 get_Kind() const override { return 3; }
    void CheckBeforeInsert() override { CheckLinkAllows(); }
    void CheckBeforeUpdate(REC_ID) override { CheckLinkAllows(); }
    bool get_IsOnLink(const I_Link* link) const override { return link && link == mLink.get(); }
    I_Link* get_Link() const override { return mLink.get(); }
    void Attach() override;
    void Remove() override;
    // Its link is stored instead of the constraint's own rows.
    void SaveSchemaItem() override;
    void Store(bool asNew, bool flush) override;
    // The referenced key lies in the pointer field's own table.
    bool get_IsSelfReference() const { return mSelfReference; }

  private:
    void CheckLinkAllows() const;
    bool mSelfReference = false;
    smart_ptr<I_Link> mLink;
    smart_ptr<I_Constraint> mReferencedKey;
    Constraint_Key_1* mKey;
};

// Unique (kind 1) or index (kind 4) over a compound index of the table; stores nothing of its own
// (the index is kept as a compound index).
class Constraint_Compound : public Constraint_Imp {
  public:
    Constraint_Compound(String name, bool temporary, Table* table, Index_Imp* index, bool unique);
    ~Constraint_Compound() override;
    u32 get_Kind() const override { return mUnique ? 1u : 4u; }
    bool get_IsCompound() const override { return true; }
    // The index has its own diagnose.
    bool Diagnose(I_OStream*, i32, Node_Explain*) override { return true; }
    void CheckBeforeInsert() override;
    void CheckBeforeUpdate(REC_ID r) override;
    void CheckBeforeBulkUpdate(I_Set* records) override;
    REC_ID FindConflict() override;
    I_Field* get_Field(u16 position) const override;
    u16 get_FieldCount() const override;
    bool get_IsOnField(const I_Field* field) const override;
    I_Index* get_Index() const override;
    I_Table* get_KeyTable() const override;
    // Fills the index from every record; a unique failure drops the index (0x23503).
    void Apply() override;
    // The table drops the compound index.
    void Remove() override;
    void SaveSchemaItem() override {}
    void Store(bool, bool) override {}

  private:
    // The key of the current values (0) or of record r's (fields loaded unless dirty).
    smart_ptr<I_Value> KeyOf(REC_ID r, bool stored) const;
    [[noreturn]] void ThrowDuplicate() const;
    Table* mTable;
    smart_ptr<Index_Imp> mIndex;
    bool mUnique;
};

class Constraint_Unique_Compound : public Constraint_Compound {
  public:
    Constraint_Unique_Compound(String name, bool temporary, Table* table, Index_Imp* index)
        : Constraint_Compound(std::move(name), temporary, table, index, true) {}
};

// A failure while filling the index passes on unchanged.
class Constraint_Index_Compound : public Constraint_Compound {
  public:
    Constraint_Index_Compound(String name, bool temporary, Table* table, Index_Imp* index)
        : Constraint_Compound(std::move(name), temporary, table, index, false) {}
};

// A calculated field whose formula is below immutable can give a key another value on each read:
// the sentence that says so (empty for any other field), and the formula's text into node.
String NonDeterministicFieldSentence(I_Field* field, const String& constraintName, String* node);
// With warnings on, logs that sentence ("Constraint warning").
void WarnNonDeterministicField(I_Field* field, const String& constraintName);

// "PK_", "U_", "CK_", "FK_", "I_" by kind, the table name, "_" and the base; a number follows while the
// table reports the name taken. Kind 5 raises 0x9050B.
String MakeUniqueConstraintName(I_Table* table, const String& base, u32 kind);

}  // namespace brik
