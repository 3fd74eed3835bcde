// The upsert field reference: a named placeholder for a column of the existing row in an UPSERT.
// The statement finds these nodes by kind 6, gives each its table's field and, for every existing
// row, a node that supplies the column's value.
#pragma once

#include "Nodes/Expressions/Base/ENode.h"

namespace brik {

inline constexpr i32 kNode_UpsertField = 6;

class ENode_DataProvider_Field_ForUpsert : public ENode {
  public:
    explicit ENode_DataProvider_Field_ForUpsert(String name);
    // The name only: field and provider come from the statement that runs the copy.
    ENode_DataProvider_Field_ForUpsert(const ENode_DataProvider_Field_ForUpsert& other);

    smart_ptr<I_Node> Clone() const override;
    // The column name on one line.
    void Dump(I_OStream& out) const override;

    i32 get_Kind() override;
    i32 get_Level() override;
    // Without a provider: xDBError 0x51500 naming the column.
    i32 get_Long(REC_ID record) override;
    i64 get_LLong(REC_ID record) override;
    double get_Double(REC_ID record) override;
    char16_t* get_String(REC_ID record, char16_t* buffer, u32 maxChars) override;
    String get_String(REC_ID record, i32 maxChars) override;
    smart_ptr<ENode_Array> get_Array(REC_ID record) override;
    smart_ptr<I_ValueVariant> get_Variant(REC_ID record) override;
    smart_ptr<I_Value> get_Value() override;

    const String& get_Name() const { return mName; }
    I_Field* get_TargetField() const { return mpTargetField; }
    // Borrowed: the table outlives the statement.
    void put_TargetField(I_Field* field) { mpTargetField = field; }
    void put_Provider(smart_ptr<I_ENode> provider) { mpProvider = std::move(provider); }

  private:
    I_ENode& Provider();

    String mName;
    I_Field* mpTargetField = nullptr;
    smart_ptr<I_ENode> mpProvider;
};

}  // namespace brik
