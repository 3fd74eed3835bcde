// Object-pointer fields (type 30): each record of the owner table holds the record id of one record
// of the target table, or 0 or NULL for none. The field is at the same time the link of kind
// ObjectPtr between the two tables: branch 1 (left) is the target, branch 2 (right) the owner, a
// linked pair is {target record, owner record}.
#pragma once

#include "Interfaces/I_FldObjectPtr.h"
#include "Structure/Fields/Field_Imp.h"
#include "Structure/Links/Link2Ex_Imp/Link2Ex_Imp.h"

namespace brik {

struct I_DatabaseEx;

// What a change of target does to the stored pointers: true (the start value) makes every pointer
// NULL, false only those the new target cannot resolve.
extern bool gOnChangeTypeZeroedObjectPtr;

// The link kind and the consumer kind share the name get_Kind with different answers: the link's
// sits here so the field's (Field_Imp, a consumer of kind Field) is not overridden by it.
class ObjectPtr_LinkPart : public Link2Ex_Imp {
  public:
    ObjectPtr_LinkPart();
    ELinkKind get_Kind() const override { return kObjectPtr; }
};

class ZObjectPtr : public I_FldObjectPtr, public Field_Imp, public ObjectPtr_LinkPart {
    BRIK_REFCOUNTED()

  public:
    INTERFACE_ITEM const* GetInterfaceTable() const;
    void* QueryInterface(u32 id) const override;

    explicit ZObjectPtr(String name);
    ~ZObjectPtr() override;

    // ---- I_FldObjectPtr
    void RegisterAsLink(bool checkName) override;
    smart_ptr<I_Table> get_Target() const override;
    // Failures are swallowed (the table's removal relies on it) and logged as a warning.
    void put_Target(smart_ptr<I_Table> target) override;
    EOnDeletion get_OnDelete() const override;
    // 1 to 3 as given, 4 (Default) as 1; anything else 0x81522 with nothing changed.
    void put_OnDelete(EOnDeletion value) override;
    u32 get_TargetValue() const override;
    // 0x81521 when the target lacks the record or no target is set.
    void put_TargetValue(u32 recID) override;
    void ConvertFromRDB(smart_ptr<I_Field> keyField, smart_ptr<I_Field> ptrField) override;

    // ---- field part
    u32 get_Type() const override { return kTypeObjectPtr; }
    u16 get_FlagsAlwaysON() const override { return 0x0002; }
    // Method, identity and hashed index never.
    u16 get_FlagsAlwaysOFF() const override { return 0x0260; }
    // The field's properties, then "OnUpdate" and "OnDeletion" of the link.
    smart_ptr<I_PropertyContainer> get_Properties() const override;
    void FinishCreate(I_Table* table, u32 type, u16 flags, smart_ptr<I_PropertyContainer> properties) override;
    void FinishConvert(I_Table* table, u32 type, u16 flags, smart_ptr<I_PropertyContainer> properties) override;
    // "INDEX_NAME", "Target" and "OnDeletion" (mapped as put_OnDelete maps it).
    void ApplyCreationProperties(I_PropertyContainer* properties) override;
    // The field's id, and the link item's "LeftField" with it.
    void ChangeID(u16 id) override;
    // The owner table goes: the target lets go of the link and the field of the target.
    void OnDatabaseDestroy() override;
    // Either storable's inherited state is both storables' state.
    void put_InheritedState(bool state) override;
    using Field_Imp::get_Table;
    using Field_Imp::get_Name;
    using Field_Imp::get_ID;
    using Field_Imp::get_IsTemporary;

    // ---- link part: roles
    u32 get_BranchCount() const override;
    bool get_IsSystem() const override;
    // 1 the target, 2 the owner table, else null.
    smart_ptr<I_Table> get_Table(u32 branch) const override;
    smart_ptr<I_Table> get_Owner() const override;
    // Only the target is accepted (nothing changes); 0x81506 for any other table.
    void put_Owner(smart_ptr<I_Table> owner) override;
    u16 get_LeftType() const override { return kLinkSide_One; }
    // One when the field is unique, else Many.
    u16 get_RightType() const override;
    void OnTriggerAdded(I_Trigger*) override {}
    void OnTriggerRemoved(I_Trigger*) override {}
    void StoreToSchema() override;
    void LoadFromSchema() override;

    // ---- link operations (ZField_ObjectPtr_Links.cpp)
    u32 get_Count() const override;
    bool get_IsLinked(const LinkedPair& pair) const;
    void LinkRecords(const LinkedPair& pair) override;
    void UnlinkRecords(const LinkedPair& pair) override;
    void UnlinkRecords(REC_ID left, I_Table* table);
    void DeleteLinkedRecords(REC_ID record, I_Table* table, bool recordIsDeleted) override;
    void DeleteAllLinkedRecords(I_Table* table, bool recordsAreDeleted) override;
    void UpdateLinkedRecords(REC_ID, I_Table* table, bool) override;
    bool IsDeletionAllowedFor(I_Table* table, REC_ID record, bool) override;
    bool IsUpdateAllowedFor(I_Table* table, REC_ID, bool) override;
    u32 CountLinkedFrom1ToMany(REC_ID target) const override;
    u32 CountLinkedFromManyTo1(REC_ID owner) const override;
    RowSetPtr FindLinkedFrom1ToMany(REC_ID target) const override;
    RowSetPtr FindLinkedFromManyTo1(REC_ID owner) const override;
    RowSetPtr FindAllLinkedInManyTable() const override;
    // Null without a target.
    RowSetPtr FindAllLinkedIn1Table() const override;
    smart_ptr<I_IndexIterator> get_IndexIterator(I_Table* table, u16 branch) override;
    void LinkRecords_Checked(const LinkedPair& pair, const bool checks[2], bool checkAlreadyLinked) override;
    void LinkRecordsEx(const LinkedPair& pair, bool checkLeft, bool checkRight, bool checkLinked);
    u32 get_LastLeftRecID() const;
    u32 get_LastRightRecID() const;
    void CopyLinksFrom(Link2Ex_Imp* link) override;
    using Link2Ex_Imp::CopyLinksFrom;

    // ---- own
    // Every record of the set gets the value, the index kept in step.
    void SetValueForRecords(const I_Set* records, const I_Value& value);
    I_SchemaStorable_Impl& FieldStorable() { return static_cast<Field_Imp&>(*this); }
    I_SchemaStorable_Impl& LinkStorable() { return static_cast<Link_Imp&>(*this); }
    const I_SchemaStorable_Impl& FieldStorable() const { return static_cast<const Field_Imp&>(*this); }
    const I_SchemaStorable_Impl& LinkStorable() const { return static_cast<const Link_Imp&>(*this); }
    // "L (t.f )", the link's description in the load errors.
    String LinkDescription() const;

  private:
    I_Table* Owner() const { return Field_Imp::get_Table(); }
    I_Table* Target() const { return mTarget; }
    // The checks of a new target, then AssignTarget and the stored "RightTable".
    void SetTarget(smart_ptr<I_Table> target);
    void AssignTarget(smart_ptr<I_Table> target);
    void CheckTargetKind(I_Table* target) const;
    // The link name change, told to the tables and the database first.
    void ChangeName(const String& name) override;
    void RegisterEverywhere();
    I_DatabaseEx* DatabaseEx() const;
    // A value of the field's type: 0 (not NULL), NULL, or the record.
    smart_ptr<I_Value> MakeValue(u32 recID) const;
    smart_ptr<I_Value> MakeNullValue() const;
    // The OnDelete rule for the owner records that point at deleted target records; SetNull
    // writes `cleared` into them.
    void ApplyOnDelete(const smart_ptr<I_RowSet>& linked, I_Table* owner, const I_Value& cleared);
    // The stored pointer of the owner record (0 for NULL), counted as a read.
    u32 StoredPointer(REC_ID owner) const;

  public:
    // The link's self-check: every non-zero pointer of the owner table names a record the target
    // holds ("<record> - Target table RecID: <pointer> - does not exist" at High and above).
    bool Diagnose(I_OStream* stream, EVerboseLevel level) override;
    using Link_Imp::Diagnose;

  private:
    // Writes one record's pointer through the value writer, index kept in step.
    void WritePointer(REC_ID owner, const I_Value& value);
    // Sets the current pair and fires the trigger when there is one.
    void Fire(I_Trigger* trigger, REC_ID left, REC_ID right);
    bool OwnerHasRecords() const;

    // A target other than the owner table is held counted; the owner itself is not (the field lives
    // in it), so a table pointing into itself makes no cycle.
    I_Table* mTarget = nullptr;
    smart_ptr<I_Table> mTargetHold;
    smart_ptr<ForeignPlugin> mLinkPlugin;
    // Registered with the owner table and the database.
    bool mLinkRegistered = false;
};

}  // namespace brik
