// The floating-point fields.
#pragma once

#include "Structure/Fields/ZField_Numeric.h"

namespace brik {

class ZDouble : public ZField_Numeric_imp {
    BRIK_FIELD_CLASS(ZDouble)
  public:
    using ZField_Numeric_imp::ZField_Numeric_imp;
};

}  // namespace brik
