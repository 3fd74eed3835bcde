// A string index over storage of one kind, with a style container and readers of its entries.
#pragma once

#include <string>
#include <utility>
#include <vector>

#include "../NotUnique/IndexKit.h"
#include "Indexes/String/Index_String.h"
#include "Properties/Properties.h"
#include "Services/Localizable/Localizable_Imp.h"
#include "Services/Strings/InitBackpointers.h"
#include "Values/Value_string.h"

namespace brik::string_test {

using namespace index_test;

struct StyleOptions {
    bool byWords = false;
    i32 ignoreLength = 0;
    const char16_t* ignoreWords = nullptr;
    // Property names as an index style may spell them.
    const char16_t* byWordsName = u"ByWords";
    const char16_t* ignoreLengthName = u"IgnoreLength";
    const char16_t* ignoreWordsName = u"IgnoreWords";
};

inline smart_ptr<I_PropertyContainer> MakeStyle(const StyleOptions& s) {
    smart_ptr<I_PropertyContainer> c(new PropertyContainer());
    c->Add(smart_ptr<I_Property>(new PropertyBoolean(String(s.byWordsName), s.byWords)));
    c->Add(smart_ptr<I_Property>(new PropertyLong(String(s.ignoreLengthName), s.ignoreLength)));
    if (s.ignoreWords) c->Add(smart_ptr<I_Property>(new PropertyString(String(s.ignoreWordsName), String(s.ignoreWords))));
    return c;
}

// A localizable with its own locale, outside any schema.
class KeyLocalizable : public Localizable_Imp {
    BRIK_REFCOUNTED()
    BRIK_INTERFACE_TABLE_BEGIN(KeyLocalizable)
    BRIK_INTERFACE(I_Localizable, iid::I_Localizable)
    BRIK_INTERFACE_TABLE_END()

  public:
    KeyLocalizable() : Localizable_Imp(true, false, false) {}
    bool get_NeedSwap() const override { return false; }
    void OnLocaleChanged() override {}
    void OnStorageEncodingChanged() override {}
};

inline smart_ptr<I_Localizable> MakeLocalizable(i32 strength = -1) {
    InitBackpointers();
    smart_ptr<I_Localizable> loc(new KeyLocalizable());
    loc->put_LocaleName("en_US");
    if (strength >= 0) loc->put_CollationAttribute(5 /* UCOL_STRENGTH */, strength);
    return loc;
}

struct StringIndex {
    IndexStorage storage;
    smart_ptr<I_Localizable> loc;
    smart_ptr<I_PropertyContainer> style;
    smart_ptr<Index_String> index;

    StringIndex(Held held, const StyleOptions& options, bool unique = false, i32 strength = -1)
        : storage(held), loc(MakeLocalizable(strength)), style(MakeStyle(options)) {
        Open(storage.file, true, unique);
    }
    void Open(smart_ptr<I_File> file, bool create, bool unique = false) {
        Value_text_null key(loc);
        index = smart_ptr<Index_String>(
            new Index_String(&key, nullptr, std::move(file), 9, String("sidx"), unique, style.get()));
        if (create)
            index->Create();
        else
            index->Open();
    }
    smart_ptr<I_Value> Text(const std::u16string& t) const {
        smart_ptr<I_Value> v(new Value_text_null(loc));
        v->put_String(t.data(), t.data() + t.size());
        return v;
    }
    void Add(const std::u16string& t, REC_ID r) { index->AddRecord(Text(t).get(), r); }
    void Del(const std::u16string& t, REC_ID r) { index->DeleteRecord(Text(t).get(), r); }
};

// Every (value, RecID) pair in index order.
inline std::vector<std::pair<std::u16string, REC_ID>> Pairs(I_Index* index, const I_Value* key) {
    std::vector<std::pair<std::u16string, REC_ID>> out;
    smart_ptr<I_IndexIterator> it = index->CreateIterator();
    smart_ptr<I_Value> v = key->Clone(false);
    for (REC_ID r = it->First(); r != 0; r = it->Next(nullptr)) {
        it->GetValue(v.get());
        const String s = v->get_String();
        out.emplace_back(s.c_str() ? std::u16string(s.c_str(), static_cast<size_t>(s.length())) : std::u16string(), r);
    }
    return out;
}

}  // namespace brik::string_test
