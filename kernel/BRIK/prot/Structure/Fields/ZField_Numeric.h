// The integer and money fields. Reading, writing, searching and indexing a number is the field
// base's and its storage's (built for the type code by FinishCreate); the classes add only their
// count and interface table, the flags they can never carry, and the byte field's index kind.
#pragma once

#include "Structure/Fields/Field_Imp.h"

namespace brik {

// Short and UShort fields are plain objects of this class, told apart by their storage. The
// enumeration and floating-point fields derive from it too.
class ZField_Numeric_imp : public Field_Imp {
    BRIK_FIELD_CLASS(ZField_Numeric_imp)
  public:
    using Field_Imp::Field_Imp;
};

// Fields wide enough to number records may be identities; none takes a hashed index.
class ZField_Numeric_Wide : public ZField_Numeric_imp {
  public:
    using ZField_Numeric_imp::ZField_Numeric_imp;
    u16 get_FlagsAlwaysOFF() const override { return kFldIndexHashed; }
};

class ZByte : public ZField_Numeric_imp {
  public:
    using ZField_Numeric_imp::ZField_Numeric_imp;
    // A byte index serves every byte field but a unique one (unless the caller forces not unique).
    u32 GetIndexKind(bool forceNotUnique) const override;
};

class ZMedium : public ZField_Numeric_Wide {
  public:
    using ZField_Numeric_Wide::ZField_Numeric_Wide;
};

class ZUMedium : public ZField_Numeric_Wide {
  public:
    using ZField_Numeric_Wide::ZField_Numeric_Wide;
};

class ZLong : public ZField_Numeric_Wide {
  public:
    using ZField_Numeric_Wide::ZField_Numeric_Wide;
};

class ZULong : public ZField_Numeric_Wide {
  public:
    using ZField_Numeric_Wide::ZField_Numeric_Wide;
};

class ZLLong : public ZField_Numeric_Wide {
  public:
    using ZField_Numeric_Wide::ZField_Numeric_Wide;
};

class ZULLong : public ZField_Numeric_Wide {
  public:
    using ZField_Numeric_Wide::ZField_Numeric_Wide;
};

class ZMoney : public ZField_Numeric_Wide {
  public:
    using ZField_Numeric_Wide::ZField_Numeric_Wide;
};

}  // namespace brik
