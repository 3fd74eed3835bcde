// The masters that move one record's value between a field storage's files and a value.
#pragma once

#include "Structure_Storage/FieldStorage/FldStorage.h"

namespace brik {

class FldStorage;

// File policies: how the value's bytes sit in the record's slot.
struct policyFileYes {
    static u32 Read(FldStorage& storage, REC_ID r, I_Value* value);
    static u32 Write(FldStorage& storage, REC_ID r, I_Value* value);
};
// A slot that begins with a u16 length in the volume's byte order.
struct policyFileYes_Len2 {
    static u32 Read(FldStorage& storage, REC_ID r, I_Value* value);
    static u32 Write(FldStorage& storage, REC_ID r, I_Value* value);
};
// A slot whose text ends at its first zero character.
struct policyFileYes_Str {
    static u32 Read(FldStorage& storage, REC_ID r, I_Value* value);
    static u32 Write(FldStorage& storage, REC_ID r, I_Value* value);
};
struct policyFileNo {};

struct policyNullYes {};
struct policyNullNo {};
struct policyMethodYes {};
struct policyMethodNo {};

template <class policyFile, class policyNull, class policyMethod>
class FldStorageMaster_T : public I_FldStorageMaster, public policyFile, public policyNull, public policyMethod {
    BRIK_REFCOUNTED()
    BRIK_INTERFACE_TABLE_BEGIN(FldStorageMaster_T)
    BRIK_INTERFACE(I_FldStorageMaster, iid::I_FldStorageMaster)
    BRIK_INTERFACE_TABLE_END()

  public:
    // The field owns both: no reference to the storage.
    explicit FldStorageMaster_T(FldStorage* storage) : mStorage(storage) {}

    u32 Read(REC_ID r, I_Value* value) override;
    u32 Write(REC_ID r, I_Value* value) override;
    smart_ptr<BitSet> FindNulls() override;

    FldStorage* get_Storage() const { return mStorage; }

  private:
    FldStorage* mStorage;
};

// The master for a field's value type, nullability and method flag (method first, then nullable);
// null for the fields that handle their values themselves. Count 0.
I_FldStorageMaster* MakeFldStorageMaster(u32 valueType, bool nullable, bool isMethod, smart_ptr<I_FldStorage> storage);

using Master_Method = FldStorageMaster_T<policyFileNo, policyNullNo, policyMethodYes>;
using Master_Null = FldStorageMaster_T<policyFileYes, policyNullYes, policyMethodNo>;
using Master_NullStr = FldStorageMaster_T<policyFileYes_Str, policyNullYes, policyMethodNo>;
using Master_NullLen2 = FldStorageMaster_T<policyFileYes_Len2, policyNullYes, policyMethodNo>;
using Master_Plain = FldStorageMaster_T<policyFileYes, policyNullNo, policyMethodNo>;
using Master_PlainStr = FldStorageMaster_T<policyFileYes_Str, policyNullNo, policyMethodNo>;
using Master_PlainLen2 = FldStorageMaster_T<policyFileYes_Len2, policyNullNo, policyMethodNo>;

extern template class FldStorageMaster_T<policyFileNo, policyNullNo, policyMethodYes>;
extern template class FldStorageMaster_T<policyFileYes, policyNullYes, policyMethodNo>;
extern template class FldStorageMaster_T<policyFileYes_Str, policyNullYes, policyMethodNo>;
extern template class FldStorageMaster_T<policyFileYes_Len2, policyNullYes, policyMethodNo>;
extern template class FldStorageMaster_T<policyFileYes, policyNullNo, policyMethodNo>;
extern template class FldStorageMaster_T<policyFileYes_Str, policyNullNo, policyMethodNo>;
extern template class FldStorageMaster_T<policyFileYes_Len2, policyNullNo, policyMethodNo>;

}  // namespace brik
