// Compound keys of (long, text) and compound indexes over them.
#pragma once

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "../NotUnique/IndexKit.h"
#include "Indexes/Compound/Index_Compound.h"
#include "Values/Compound/Value_Compound.h"
#include "Values/Value_Numeric.h"
#include "Values/Value_string.h"

namespace brik::index_test {

inline constexpr int kKeyChars = 120;

// A (long, text) compound; a missing text leaves the second part NULL.
inline smart_ptr<I_Value> Key(i32 a, const std::u16string* b) {
    smart_ptr<ValueParts> parts(new ValueParts());
    smart_ptr<I_Value> first(new Value_long_null());
    smart_ptr<I_Value> second(new Value_string_null(kKeyChars, nullptr));
    parts->AddItem(first.get());
    parts->AddItem(second.get());
    smart_ptr<I_Value> key(CreateValueCompound(parts));
    auto* c = static_cast<I_ValueCompound*>(key->QueryInterface(iid::I_ValueCompound));
    c->get_SubValue(1)->put_Long(a);
    c->get_SubValue(1)->put_IsNull(false);
    if (b) {
        c->get_SubValue(2)->put_String(b->c_str());
        c->get_SubValue(2)->put_IsNull(false);
    } else {
        c->get_SubValue(2)->put_IsNull(true);
    }
    return key;
}
inline smart_ptr<I_Value> Key(i32 a, const std::u16string& b) { return Key(a, &b); }
inline smart_ptr<I_Value> Prefix(i32 a) { return Key(a, nullptr); }

inline smart_ptr<Index_Compound> NewCompound(smart_ptr<I_File> file, bool unique = false) {
    smart_ptr<I_Value> key = Key(0, u"");
    return smart_ptr<Index_Compound>(
        new Index_Compound(key.get(), std::vector<I_FieldEx*>{}, std::move(file), 9, String("compound"), unique));
}

// The parts of a compound value back as (long, text).
inline std::pair<i32, std::u16string> Parts(const I_Value* v) {
    auto* c = static_cast<const I_ValueCompound*>(v->QueryInterface(iid::I_ValueCompound));
    const String text = c->get_SubValue(2)->get_String();
    return {c->get_SubValue(1)->get_Long(),
            text.c_str() ? std::u16string(text.c_str(), static_cast<size_t>(text.length())) : std::u16string()};
}

}  // namespace brik::index_test
