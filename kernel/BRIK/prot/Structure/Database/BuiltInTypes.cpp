#include "Structure/Database/BuiltInTypes.h"

namespace brik {

u32 MaxCharsOfCategory(u32 category) {
    switch (category) {
        case kTypeCategoryInteger: return 11;    // -2147483648
        case kTypeCategoryUInteger: return 10;   // 4294967295
        case kTypeCategoryReal: return 24;       // shortest round-trip double with sign and exponent
        case kTypeCategoryDate: return 10;       // dd/mm/yyyy
        case kTypeCategoryTime: return 12;       // hh:mm:ss.mmm
        case kTypeCategoryDateTime: return 23;   // date, blank, time
        case kTypeCategoryMoney: return 21;      // 64-bit value with sign and four decimals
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

smart_ptr<I_Type> NewTypeOfCategory(u32 category, u32 id, I_Database* database) {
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
        default: return nullptr;
    }
}

}  // namespace brik
