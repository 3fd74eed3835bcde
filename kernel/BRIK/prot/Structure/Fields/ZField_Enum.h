// The enumerated fields: Enum8 (33) and Enum16 (34) hold one identifier of their enumerated type
// per record as its number; the field is a consumer of its type.
#pragma once

#include "Interfaces/I_Type_Enumerated.h"
#include "Structure/Fields/ZField_Numeric.h"

namespace brik {

class Range;

// Schema attribute of the field record.
inline constexpr i32 kFieldAttrTypeID = 95;

class ZEnum_imp : public ZField_Numeric_imp {
  public:
    using ZField_Numeric_imp::ZField_Numeric_imp;
    ~ZEnum_imp() override;

    // A type that gives no value (none, or neither one nor two bytes) is refused before the field
    // joins the table.
    void FinishCreate(I_Table* table, u32 type, u16 flags, smart_ptr<I_PropertyContainer> properties) override;
    // "EnumType" gives the type; a field without one is refused ("not available").
    void CreateValues(u32 type, u16 flags, I_PropertyContainer* properties) override;
    smart_ptr<I_PropertyContainer> get_Properties() const override;
    // The base's; then the source's type ("EnumType" of its properties), with this field among its
    // consumers.
    void InitCloned(Field_Imp* source, I_Table* table) override;
    smart_ptr<I_Type_Enumerated> get_EnumType() const { return mType; }

    // A value of the field's own type is answered as it is; anything else (text, numbers, values of
    // another enumeration) is converted onto the field's identifiers.
    virtual smart_ptr<I_Value> ConvertToFieldType(smart_ptr<I_Value> value) const;
    smart_ptr<Range> ConvertRangeToFieldType(smart_ptr<Range> range) const;

    // Schema: the base's item and the type's ID as "TypeID"; at load the type of that ID comes from
    // the database before the base loads the rest (its values need the type).
    void SaveSchemaItem() override;
    void LoadSchemaItem() override;

  protected:
    void RegisterWithType(smart_ptr<I_Type_Enumerated> type);

    smart_ptr<I_Type_Enumerated> mType;
};

class ZEnum8 : public ZEnum_imp {
    BRIK_FIELD_CLASS(ZEnum8)
  public:
    using ZEnum_imp::ZEnum_imp;
};

class ZEnum16 : public ZEnum_imp {
    BRIK_FIELD_CLASS(ZEnum16)
  public:
    using ZEnum_imp::ZEnum_imp;
};

}  // namespace brik
