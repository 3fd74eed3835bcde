// A link on n key fields paired with n pointer fields (n > 1): the link behind compound foreign
// keys. Its searches are match predicates (pointer_i = key_i, joined by AND) resolved on the other
// table by the plan layer (Services/Seams/SearchCondition.h).
#pragma once

#include <vector>

#include "Interfaces/I_ENode.h"
#include "Structure/Links/LinkOnValues/Link_On_Values.h"

namespace brik {

class Link_On_Values_N_Base : public Link_Imp {
  public:
    using Link_Imp::Link_Imp;
    ELinkKind get_Kind() const override { return kRdbLink; }
};

class Link_On_Values_N : public Link_On_Values_N_Base,
                         public I_LinkOnValues,
                         public Link_On_Values_Consumer,
                         public ForeignPlugin_imp {
    BRIK_REFCOUNTED()
    BRIK_INTERFACE_TABLE_BEGIN(Link_On_Values_N)
    BRIK_INTERFACE(I_Link, iid::I_Link)
    BRIK_INTERFACE(I_LinkOnValues, iid::I_LinkOnValues)
    BRIK_INTERFACE(I_Consumer, iid::I_Consumer)
    BRIK_INTERFACE(I_SchemaStorable, iid::I_SchemaStorable)
    BRIK_INTERFACE(I_ForeignPlugin, iid::I_ForeignPlugin)
    BRIK_INTERFACE_TABLE_END()

  public:
    // The i-th key field is paired with the i-th pointer field; the tables are those of the first
    // fields. Lists of different lengths, fewer than two pairs or fields not of the kernel raise
    // 0x81541. With the register flag the link enters the link lists of both tables.
    Link_On_Values_N(smart_ptr<I_Database> database, u32 id, String name, const std::vector<I_Field*>& keyFields,
                     const std::vector<I_Field*>& ptrFields, EOnDeletion onDelete, EOnUpdate onUpdate,
                     bool registered, bool temporary);
    ~Link_On_Values_N() override;

    // ---- link face
    using Link_On_Values_N_Base::get_Kind;
    u32 get_BranchCount() const override { return 2; }
    smart_ptr<I_Table> get_Table(u32 index) const override;
    smart_ptr<I_Table> get_Owner() const override { return smart_ptr<I_Table>(mLeft); }
    void put_Owner(smart_ptr<I_Table> owner) override;
    void ThrowOut() override;
    bool get_IsBetween(const I_Table* a, const I_Table* b) const;
    bool get_IsLinked(const LinkedPair& pair) const;
    // The key and pointer fields in their pairing order (a clone remakes the link from them).
    const std::vector<smart_ptr<I_Field>>& get_KeyFields() const { return mKeyFields; }
    const std::vector<smart_ptr<I_Field>>& get_PtrFields() const { return mPtrFields; }
    // Every check (read-only, both records, every key part) before the first pointer is written.
    void LinkRecords(const LinkedPair& pair) override;
    // NULL into every pointer field whatever OnUpdate; a field refusing NULL fails before any write.
    void UnlinkRecords(const LinkedPair& pair) override;
    void UnlinkRecords(REC_ID record, I_Table* table);
    void OnTriggerAdded(I_Trigger* trigger) override;
    void OnTriggerRemoved(I_Trigger* trigger) override;
    void ChangeName(const String& newName) override;

    // ---- counts and finds (through the plan layer)
    u32 CountLinked(REC_ID record, const I_Table* tableFrom, const I_Table* tableTo) const;
    RowSetPtr FindLinked(REC_ID record, const I_Table* tableFrom, const I_Table* tableTo) const;
    RowSetPtr FindExclusivelyLinked(REC_ID record, const I_Table* tableFrom, const I_Table* tableTo) const {
        return FindLinked(record, tableFrom, tableTo);
    }
    RowSetPtr FindAllLinked(const I_Table* tableFrom, const I_Table* tableTo) const;

    // ---- I_LinkOnValues
    u16 get_FieldCount() const override { return static_cast<u16>(mKeys.size()); }
    smart_ptr<I_Field> get_PrimaryKeyField(u16 index) const override;
    smart_ptr<I_Field> get_ForeignKeyField(u16 index) const override;

    // ---- referential actions
    bool IsUpdateAllowedFor(I_Table* table, REC_ID record, bool) override;
    bool IsDeletionAllowedFor(I_Table* table, REC_ID record, bool) override;
    void DeleteLinkedRecords(REC_ID record, I_Table* table, bool calledByTable) override;
    void DeleteAllLinkedRecords(I_Table* table, bool) override;
    void UpdateLinkedRecords(REC_ID record, I_Table* table, bool checkDone) override;

    String get_Description() const override;

    // ---- own (no lock)
    // pointer_i = key_i over every pair, from the stored values of record (record 0: the fields'
    // current values); null when the first value is NULL and a later one is not, or the reverse.
    smart_ptr<I_ENode> MakeMatchPredicate(REC_ID record, const std::vector<Field_Imp*>& from,
                                          const std::vector<Field_Imp*>& to) const;
    // The records of the to-fields' table matching; null when there is no predicate or no set.
    RowSetPtr FindByStoredValues(REC_ID record, const std::vector<Field_Imp*>& from,
                                 const std::vector<Field_Imp*>& to) const;
    // The records whose fields are all not NULL.
    RowSetPtr FindAllWithValues(const std::vector<Field_Imp*>& fields) const;
    // Switched off by a database copy while it copies records: every check then answers true.
    bool get_Integrity() const { return mIntegrity; }
    void put_Integrity(bool on) { mIntegrity = on; }

  private:
    void CheckWritable() const;
    // The first pointer field refusing NULL raises 0x23501.
    void CheckPointersTakeNull() const;
    // values[i] into the i-th pointer field of every record of the set, after every refusal.
    void WritePointers(const std::vector<REC_ID>& records, const std::vector<smart_ptr<I_Value>>& values);
    std::vector<smart_ptr<I_Value>> NullPointers() const;

    std::vector<smart_ptr<I_Field>> mKeyFields;
    std::vector<smart_ptr<I_Field>> mPtrFields;
    std::vector<Field_Imp*> mKeys;
    std::vector<Field_Imp*> mPtrs;
    I_Table* mLeft = nullptr;
    I_Table* mRight = nullptr;
    bool mIntegrity = true;
};

}  // namespace brik
