// What an insert, remove or search carries from the index core through the page search to the
// page object: the searched value, the page bounds and the page kinds' answers.
#pragma once

#include "Base/Types.h"
#include "Base/smart_ptr.h"
#include "Values/I_Value.h"

namespace brik {

// Position codes of a comparison with one page: negative = the value lies on an earlier page,
// 0 = this page, positive = a later page (the not-unique page uses -4..4).
inline constexpr i32 kIndexNoPosition = static_cast<i32>(0x80000000u);

struct IndexLocator {
    const I_Value* Value = nullptr;  // borrowed
    u32 RecID = 0;                   // 0: search by value only
    u8 ForInsert = 0;
    u8 PrefixUpper = 0;
    u32 PrefixLength = 0;  // 0: the whole value
    u8 FreshPage = 0;
    u32 LowPage = 0;   // inclusive logical bounds; 0: not set
    u32 HighPage = 0;
    u32 Page = 0;      // the page compared last
    i32 Position = kIndexNoPosition;
    u32 IdCursor = 0;
    smart_ptr<I_Value> IndexValue;  // the value converted for storing, when the kind converts
    u8 ValueExisted = 0;
    i32 ValuesDelta = 0;
    i32 RecIDsDelta = 0;

    IndexLocator() = default;
    IndexLocator(const I_Value* value, u32 recID, bool forInsert)
        : Value(value), RecID(recID), ForInsert(forInsert ? 1 : 0) {}
};

// One end of a key range: code 0 before everything, 1 at (page, entry), 2 past the end.
struct IndexKeyPosition {
    u32 Code = 0;
    u32 Page = 0;
    u16 Entry = 0;
};

inline constexpr IndexKeyPosition kIndexOpenLeft{0, 0, 0};
inline constexpr IndexKeyPosition kIndexOpenRight{2, 0xFFFFFFFFu, 0xFFFF};

struct IndexKeyRange {
    IndexKeyPosition Left = kIndexOpenLeft;
    IndexKeyPosition Right = kIndexOpenRight;
    u32 FirstPage = 0;
    u32 LastPage = 0;
    u32 Estimate = 0;  // upper bound of the records inside
};

}  // namespace brik
