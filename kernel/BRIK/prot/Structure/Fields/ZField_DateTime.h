// Date (16), Time (17) and DateTime (18) fields: values bound to the database's date format,
// searches that take text in that format, and a default persisted as the value's integer form.
#pragma once

#include "Structure/Fields/FieldSchemaRule.h"
#include "Structure/Fields/Field_Imp.h"

namespace brik {

class Range;

class FldDateTime_Imp : public Field_Imp {
  public:
    using Field_Imp::Field_Imp;

    void CreateValues(u32 type, u16 flags, I_PropertyContainer* properties) override;

    // A value of the field's type is answered as it is; text is parsed in the database's format,
    // anything else assigned with conversion, into a new value of the field's type.
    smart_ptr<I_Value> ConvertToFieldType(smart_ptr<I_Value> value) const;
    // Both present ends converted; the inclusion flags kept.
    smart_ptr<Range> ConvertRangeToFieldType(smart_ptr<Range> range) const;

    // The default as the decimal text of its integer form (no text without a default).
    void StoreDefaultValue() const override;
    // An empty or non-integer text leaves the field without a default.
    void LoadDefaultValue() override;

  protected:
    virtual i64 GetIntegerForm(const I_Value& value) const = 0;
    virtual void PutIntegerForm(I_Value& value, i64 form) const = 0;
    virtual i64 get_MinForm() const = 0;
    virtual i64 get_MaxForm() const = 0;
};

class ZDate : public FldDateTime_Imp {
    BRIK_FIELD_CLASS(ZDate)
  public:
    using FldDateTime_Imp::FldDateTime_Imp;

  protected:
    i64 GetIntegerForm(const I_Value& value) const override;
    void PutIntegerForm(I_Value& value, i64 form) const override;
    i64 get_MinForm() const override { return INT32_MIN; }
    i64 get_MaxForm() const override { return INT32_MAX; }
};

class ZTime : public FldDateTime_Imp {
    BRIK_FIELD_CLASS(ZTime)
  public:
    using FldDateTime_Imp::FldDateTime_Imp;

  protected:
    i64 GetIntegerForm(const I_Value& value) const override;
    void PutIntegerForm(I_Value& value, i64 form) const override;
    i64 get_MinForm() const override { return 0; }
    i64 get_MaxForm() const override { return UINT32_MAX; }
};

class ZDateTime : public FldDateTime_Imp {
    BRIK_FIELD_CLASS(ZDateTime)
  public:
    using FldDateTime_Imp::FldDateTime_Imp;

  protected:
    i64 GetIntegerForm(const I_Value& value) const override;
    void PutIntegerForm(I_Value& value, i64 form) const override;
    i64 get_MinForm() const override { return INT64_MIN; }
    i64 get_MaxForm() const override { return INT64_MAX; }
};

}  // namespace brik
