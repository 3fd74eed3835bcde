// The face of an object-pointer field (id 604): the target table its values point into, the
// on-delete rule of its link, and the pointer of the current record.
#pragma once

#include "Base/I_Unknown.h"
#include "Base/smart_ptr.h"
#include "Exceptions/Exceptions.h"
#include "Interfaces/SharedEnums.h"

namespace brik {

struct I_Field;
struct I_Table;

struct I_FldObjectPtr : public I_Unknown {
    // Registers the field's link with its tables and the database (checkName: the name rules too).
    virtual void RegisterAsLink(bool checkName) {
        (void)checkName;
        throw xFeatureError(ERR_FEATURE_NOT_SUPPORTED, "I_FldObjectPtr::RegisterAsLink");
    }
    // Null when none.
    virtual smart_ptr<I_Table> get_Target() const { throw xFeatureError(ERR_FEATURE_NOT_SUPPORTED, "I_FldObjectPtr::get_Target"); }
    // Never fails: a refused change leaves the target as it was.
    virtual void put_Target(smart_ptr<I_Table> target) {
        (void)target;
        throw xFeatureError(ERR_FEATURE_NOT_SUPPORTED, "I_FldObjectPtr::put_Target");
    }
    virtual EOnDeletion get_OnDelete() const { throw xFeatureError(ERR_FEATURE_NOT_SUPPORTED, "I_FldObjectPtr::get_OnDelete"); }
    virtual void put_OnDelete(EOnDeletion value) {
        (void)value;
        throw xFeatureError(ERR_FEATURE_NOT_SUPPORTED, "I_FldObjectPtr::put_OnDelete");
    }
    // The current record's pointer; 0 for none.
    virtual u32 get_TargetValue() const { throw xFeatureError(ERR_FEATURE_NOT_SUPPORTED, "I_FldObjectPtr::get_TargetValue"); }
    virtual void put_TargetValue(u32 recID) {
        (void)recID;
        throw xFeatureError(ERR_FEATURE_NOT_SUPPORTED, "I_FldObjectPtr::put_TargetValue");
    }
    // Fills the field from a link on values: key field of the target, pointer field of the owner.
    virtual void ConvertFromRDB(smart_ptr<I_Field> keyField, smart_ptr<I_Field> ptrField) {
        (void)keyField;
        (void)ptrField;
        throw xFeatureError(ERR_FEATURE_NOT_SUPPORTED, "I_FldObjectPtr::ConvertFromRDB");
    }
};

}  // namespace brik
