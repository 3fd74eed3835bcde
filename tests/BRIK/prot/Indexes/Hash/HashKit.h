// A field stand-in that answers the stored value of each record, and hash indexes over it.
#pragma once

#include <gtest/gtest.h>

#include <map>
#include <string>

#include "../NotUnique/IndexKit.h"
#include "Indexes/Hash/Index_Hash.h"
#include "Interfaces/I_Field.h"
#include "Values/Value_string.h"

namespace brik::index_test {

// Texts whose UTF-16 bytes hash alike: two different values under one page entry.
inline constexpr const char16_t* kTwinA = u"v73";
inline constexpr const char16_t* kTwinB = u"v102623";

inline smart_ptr<I_Value> Text(const std::u16string& text) {
    smart_ptr<I_Value> v(new Value_string(40, nullptr));
    v->put_String(text.c_str());
    return v;
}

// The records' values as the table would hold them; counts the reads the index makes. It answers the
// field-extension id as a field does, so the index keeps key points (it only keeps that address).
class FakeField : public I_Field {
    BRIK_REFCOUNTED()
    BRIK_INTERFACE_TABLE_BEGIN(FakeField)
    BRIK_INTERFACE(I_Unknown, ::brik::iid::I_Unknown)
    BRIK_INTERFACE(I_Field, ::brik::iid::I_Field)
    BRIK_INTERFACE(I_Field, ::brik::iid::I_FieldEx)
    BRIK_INTERFACE_TABLE_END()
  public:
    u32 get_Type() const override { return kTypeString; }
    smart_ptr<I_Value> get_Value() const override { return Text(u""); }
    void ReadValue(REC_ID r, I_Value* value) const override {
        ++reads;
        auto it = values.find(r);
        if (it == values.end()) throw xFeatureError(0xA000, "no such record");
        value->put_String(it->second.c_str());
    }

    std::map<REC_ID, std::u16string> values;
    mutable u32 reads = 0;
};

inline smart_ptr<Index_Hash> NewHash(smart_ptr<I_File> file, I_Field* field, bool unique) {
    Value_string key(40, nullptr);
    return smart_ptr<Index_Hash>(new Index_Hash(&key, field, std::move(file), 6, String("hashed"), unique));
}

}  // namespace brik::index_test
