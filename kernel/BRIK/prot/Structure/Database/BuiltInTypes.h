// The nine built-in types every database lists first, and the factory that makes a type object
// by category (built-in or enumerated). Built-in types are read-only: every setter of Type_Imp
// refuses.
#pragma once

#include "Structure/Database/Type_Imp.h"

namespace brik {

// Categories (TYPE_CATEGORY).
inline constexpr u32 kTypeCategoryUnknown = 0;
inline constexpr u32 kTypeCategoryInteger = 1;
inline constexpr u32 kTypeCategoryUInteger = 2;
inline constexpr u32 kTypeCategoryReal = 3;
inline constexpr u32 kTypeCategoryString = 4;
inline constexpr u32 kTypeCategoryDate = 5;
inline constexpr u32 kTypeCategoryTime = 6;
inline constexpr u32 kTypeCategoryDateTime = 7;
inline constexpr u32 kTypeCategoryBinary = 8;
inline constexpr u32 kTypeCategoryScalar = 9;
inline constexpr u32 kTypeCategoryComposite = 10;
inline constexpr u32 kTypeCategoryMoney = 12;
inline constexpr u32 kTypeCategoryCollection = 13;

// The categories of the built-in types in the order a database lists them.
inline constexpr u32 kBuiltInTypeCategories[9] = {1, 2, 3, 4, 5, 6, 7, 8, 12};

// The most characters a value of the built-in category needs as text; 0xFFFFFFFF (no limit) for
// String and Binary; 0 for a category without a built-in type.
u32 MaxCharsOfCategory(u32 category);
// "Integer", "UInteger", "Real", "String", "Date", "Time", "DateTime", "Binary", "Money"; empty
// for any other category.
const char* BuiltInTypeName(u32 category);

template <u32 Category>
class BuiltInType final : public Type_Imp, public noncopyable {
    BRIK_REFCOUNTED()
    BRIK_INTERFACE_TABLE_BEGIN(BuiltInType)
    BRIK_INTERFACE(I_Type, iid::I_Type)
    BRIK_INTERFACE(I_ForeignPlugin, iid::I_ForeignPlugin)
    BRIK_INTERFACE_TABLE_END()

  public:
    BuiltInType(u32 id, I_Database* database) : Type_Imp(id, database) {
        SetNameUnchecked(String(BuiltInTypeName(Category)));
    }
    u32 get_Category() const override { return Category; }
    u32 get_MaxChars() const override { return MaxCharsOfCategory(Category); }
};

using Type_Integer = BuiltInType<kTypeCategoryInteger>;
using Type_UInteger = BuiltInType<kTypeCategoryUInteger>;
using Type_Real = BuiltInType<kTypeCategoryReal>;
using Type_String = BuiltInType<kTypeCategoryString>;
using Type_Date = BuiltInType<kTypeCategoryDate>;
using Type_Time = BuiltInType<kTypeCategoryTime>;
using Type_DateTime = BuiltInType<kTypeCategoryDateTime>;
using Type_Binary = BuiltInType<kTypeCategoryBinary>;
using Type_Money = BuiltInType<kTypeCategoryMoney>;

// A new type object of the category with that id: the built-in classes named by their category,
// an unnamed Type_Enum for 11 (the caller names it). Categories 0, 9, 10 and 13 raise xTypeError
// 0x96504; a category above 13 answers null.
smart_ptr<I_Type> NewTypeOfCategory(u32 id, I_Database* database, u32 category);

}  // namespace brik
