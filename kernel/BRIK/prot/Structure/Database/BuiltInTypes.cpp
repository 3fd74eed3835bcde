#include "Structure/Database/BuiltInTypes.h"

#include "Structure/SchemaNames/SchemaNames.h"
#include "Structure/Database/Type_Enum.h"

namespace brik {

u32 MaxCharsOfCategory(u32 category) {
    switch (category) {
        case kTypeCategoryInteger: return 20;
        case kTypeCategoryUInteger: return 20;
        case kTypeCategoryReal: return 40;
        case kTypeCategoryString: return 0xFFFFFFFFu;
        case kTypeCategoryDate: return 11;
        case kTypeCategoryTime: return 12;
        case kTypeCategoryDateTime: return 24;
        case kTypeCategoryBinary: return 0xFFFFFFFFu;
        case kTypeCategoryMoney: return 21;
        default: return 0;
    }
}

const char* BuiltInTypeName(u32 category) {
    switch (category) {
        case kTypeCategoryInteger: return "Integer";
        case kTypeCategoryUInteger: return "UInteger";
        case kTypeCategoryReal: return "Real";
        case kTypeCategoryString: return "String";
        case kTypeCategoryDate: return "Date";
        case kTypeCategoryTime: return "Time";
        case kTypeCategoryDateTime: return "DateTime";
        case kTypeCategoryBinary: return "Binary";
        case kTypeCategoryMoney: return "Money";
        default: return "";
    }
}

smart_ptr<I_Type> NewTypeOfCategory(u32 id, I_Database* database, u32 category) {
    switch (category) {
        case kTypeCategoryInteger: return smart_ptr<I_Type>(new Type_Integer(id, database));
        case kTypeCategoryUInteger: return smart_ptr<I_Type>(new Type_UInteger(id, database));
        case kTypeCategoryReal: return smart_ptr<I_Type>(new Type_Real(id, database));
        case kTypeCategoryString: return smart_ptr<I_Type>(new Type_String(id, database));
        case kTypeCategoryDate: return smart_ptr<I_Type>(new Type_Date(id, database));
        case kTypeCategoryTime: return smart_ptr<I_Type>(new Type_Time(id, database));
        case kTypeCategoryDateTime: return smart_ptr<I_Type>(new Type_DateTime(id, database));
        case kTypeCategoryBinary: return smart_ptr<I_Type>(new Type_Binary(id, database));
        case kTypeCategoryMoney: return smart_ptr<I_Type>(new Type_Money(id, database));
        case kTypeCategoryEnumerated: return smart_ptr<I_Type>(static_cast<Type_Imp*>(new Type_Enum(id, database)));
        default:
            if (category > kTypeCategoryCollection) return nullptr;
            throw xTypeError(ERR_TYPE_UNKNOWN_CATEGORY);
    }
}

}  // namespace brik
