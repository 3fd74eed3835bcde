// The floating-point fields: Float (12) and Double (13) with the precision and scale their value
// keeps, persisted only when they differ from the class's defaults.
#pragma once

#include "Structure/Fields/TypedFieldClass.h"
#include "Structure/Fields/ZField_Numeric.h"

namespace brik {

struct I_ValueApproximate;

inline constexpr u16 gFloatDefaultPrecision = 6;
inline constexpr u16 gFloatDefaultScale = 5;
inline constexpr u16 gDoubleDefaultPrecision = 15;
inline constexpr u16 gDoubleDefaultScale = 6;

// Schema attributes of the field record.
inline constexpr i32 kFieldAttrPrecision = 93;
inline constexpr i32 kFieldAttrScale = 94;

struct I_FldApproximate : public I_Unknown {
    virtual u16 get_Precision() const = 0;
    virtual void put_Precision(u16 precision) = 0;
    virtual u16 get_Scale() const = 0;
    virtual void put_Scale(u16 scale) = 0;
};

class FldApproximate_Imp : public ZField_Numeric_imp, public I_FldApproximate {
  public:
    using ZField_Numeric_imp::ZField_Numeric_imp;

    virtual u16 get_DefaultPrecision() const = 0;
    virtual u16 get_DefaultScale() const = 0;

    u16 get_Precision() const override;
    void put_Precision(u16 precision) override;
    u16 get_Scale() const override;
    void put_Scale(u16 scale) override;

    smart_ptr<I_PropertyContainer> get_Properties() const override;
    void CreateValues(u32 type, u16 flags, I_PropertyContainer* properties) override;
    // The base's; the approximate face follows the new current value.
    void InitClonedValues(Field_Imp* source, I_Table* table) override;

    // Schema: stored "Precision" and "Scale" become creation properties (properties must exist).
    void ReadSchemaFlags(u16& flags, I_PropertyContainer* properties) const override;
    // 0x8050F naming the first attribute that differs from the live value.
    void VerifySchemaAttributes() const override;
    // Writes the attributes that differ from the class's defaults.
    void StoreSchemaFlags() const override;

  private:
    void PutAttribute(u16 number, bool precision);

    I_ValueApproximate* mApprox = nullptr;  // the current value's face
};

class ZFloat : public FldApproximate_Imp {
    BRIK_FIELD_CLASS_WITH(ZFloat, I_FldApproximate, ::brik::iid::I_FldApproximate)
  public:
    using FldApproximate_Imp::FldApproximate_Imp;
    u16 get_DefaultPrecision() const override { return gFloatDefaultPrecision; }
    u16 get_DefaultScale() const override { return gFloatDefaultScale; }
};

class ZDouble : public FldApproximate_Imp {
    BRIK_FIELD_CLASS_WITH(ZDouble, I_FldApproximate, ::brik::iid::I_FldApproximate)
  public:
    using FldApproximate_Imp::FldApproximate_Imp;
    u16 get_DefaultPrecision() const override { return gDoubleDefaultPrecision; }
    u16 get_DefaultScale() const override { return gDoubleDefaultScale; }
};

}  // namespace brik
