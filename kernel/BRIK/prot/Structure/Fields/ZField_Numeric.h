// The plain number fields the tables need first: a stored value of fixed size per record.
#pragma once

#include "Structure/Fields/Field_Imp.h"
#include "Values/I_Value.h"

namespace brik {

class ZField_Numeric_imp : public Field_Imp {
  public:
    using Field_Imp::Field_Imp;
};

// Integers and money never carry the identity flag of another class, nor a hashed index.
class ZLong : public ZField_Numeric_imp {
    BRIK_FIELD_CLASS(ZLong)
  public:
    using ZField_Numeric_imp::ZField_Numeric_imp;
};

}  // namespace brik
