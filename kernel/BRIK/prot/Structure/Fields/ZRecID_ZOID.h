// The record id and object id fields: calculated from the record number, nothing stored.
#pragma once

#include "Structure/Fields/Field_Imp.h"

namespace brik {

struct I_RowSet;

// Never nullable, indexed, identity, temporary or hash-indexed; always calculated.
inline constexpr u16 kIdFieldsAlwaysOFF = 0x0343;

class ZRecID : public Field_Imp {
    BRIK_FIELD_CLASS(ZRecID)
  public:
    using Field_Imp::Field_Imp;

    u32 get_Type() const override { return 28; }
    u16 get_FlagsAlwaysON() const override { return kFldMethodFlag; }
    u16 get_FlagsAlwaysOFF() const override { return kIdFieldsAlwaysOFF; }
    void SetIndexedFlag(bool) override {}
    void ReadValue(REC_ID r, I_Value* value) const override;
    u32 LoadValue(REC_ID r) override;
    smart_ptr<I_Value> get_OldValue(REC_ID r) override;
    void CreateValues(u32 type, u16 flags, I_PropertyContainer* properties) override;

    // The record n alone when it lives (and is in the selection); else null.
    smart_ptr<I_RowSet> FindValue(I_Value* value, I_RowSet* selection);
    // The live records between the ends; an end not given is open, an excluded end is left out.
    smart_ptr<I_RowSet> FindRange(const I_Value* left, bool leftIncluded, const I_Value* right, bool rightIncluded,
                                  I_RowSet* selection);
    // The field searches answer by record number whatever the preference: there is nothing to scan.
    smart_ptr<I_RowSet> FindValue(smart_ptr<I_Value> value, smart_ptr<I_RowSet> selection, u32) override {
        if (!value || value->get_IsNull()) return nullptr;
        return FindValue(value.get(), selection.get());
    }
    smart_ptr<I_RowSet> FindRange(smart_ptr<Range> range, smart_ptr<I_RowSet> selection, u32) override {
        if (!range) return nullptr;
        return FindRange(range->get_LeftValue().get(), range->get_IsLeftIncluded(), range->get_RightValue().get(),
                         range->get_IsRightIncluded(), selection.get());
    }
};

class ZOID : public Field_Imp {
    BRIK_FIELD_CLASS(ZOID)
  public:
    using Field_Imp::Field_Imp;

    u32 get_Type() const override { return 29; }
    u16 get_FlagsAlwaysON() const override { return kFldMethodFlag; }
    u16 get_FlagsAlwaysOFF() const override { return kIdFieldsAlwaysOFF; }
    void SetIndexedFlag(bool) override {}
    void ReadValue(REC_ID r, I_Value* value) const override;
    u32 LoadValue(REC_ID r) override;
    smart_ptr<I_Value> get_OldValue(REC_ID r) override;
    void CreateValues(u32 type, u16 flags, I_PropertyContainer* properties) override;
    void FinishCreate(I_Table* table, u32 type, u16 flags, smart_ptr<I_PropertyContainer> properties) override;
    // A clone keeps the source's table ID: its values are the source table's object ids.
    void InitCloned(Field_Imp* source, I_Table* table) override;
    u32 get_TableID() const { return mTableID; }

  private:
    u32 mTableID = 0;
};

}  // namespace brik
