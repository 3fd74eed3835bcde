#include "Indexes/String/Index_String.h"

#include <unicode/ucol.h>


#include "Exceptions/Exceptions.h"
#include "Interfaces/I_IndexIterator.h"
#include "Indexes/Pages/Index_Page_Inventory.h"
#include "Indexes/Predicates/Predicate_Field_Text.h"
#include "Indexes/String/Index_String_Iterator.h"
#include "Indexes/String/Index_String_Page.h"
#include "Localization/I_Collator.h"
#include "Localization/I_Converter.h"
#include "Localization/I_Localizable.h"
#include "Sets/BitSet.h"
#include "Sets/RowSet.h"
#include "Strings/TextHooks.h"
#include "Values/Value_string.h"

namespace brik {

namespace {

I_Collator* CollatorOf(const Value_string* key) {
    I_Localizable* loc = key ? key->get_Localizable() : nullptr;
    return loc ? loc->get_Collator() : nullptr;
}

std::u16string TextOf(const I_Value* value) {
    const String s = value->get_String();
    return s.c_str() ? std::u16string(s.c_str(), static_cast<size_t>(s.length())) : std::u16string();
}

// Lowers the collator to primary strength for a while.
class PrimaryStrength {
  public:
    explicit PrimaryStrength(I_Collator* collator) : mCollator(collator) {
        if (!mCollator) return;
        i32 error = 0;
        mOld = mCollator->get_Attribute(UCOL_STRENGTH, error);
        if (error <= 0 && mOld > UCOL_PRIMARY) {
            mCollator->put_Attribute(UCOL_STRENGTH, UCOL_PRIMARY, error);
            mChanged = error <= 0;
        }
    }
    ~PrimaryStrength() {
        if (!mChanged) return;
        i32 error = 0;
        mCollator->put_Attribute(UCOL_STRENGTH, mOld, error);
    }
    PrimaryStrength(const PrimaryStrength&) = delete;
    PrimaryStrength& operator=(const PrimaryStrength&) = delete;

  private:
    I_Collator* mCollator;
    i32 mOld = 0;
    bool mChanged = false;
};

}  // namespace

Index_String::Index_String(const I_Value* value, I_FieldEx* field, smart_ptr<I_File> file, u32 id,
                           const String& name, bool unique, const I_PropertyContainer* style,
                           I_Converter* converter)
    : Index_NotUnique(value, field, std::move(file), id, name, converter), mUnique(unique) {
    mKey = dynamic_cast<Value_string*>(mValueTemplate.get());
    if (!mKey) throw xIndexError(ERR_INDEX_ERROR);
    // A text key holds any stored value, words included.
    if (mKey->get_Type() == kTypeText) mKey->put_Allocated(kIndexPageSize + 2);
    const Index_String_Style s = ReadIndexStringStyle(style);
    if (s.ByWords) mWords = std::make_unique<Index_String_Words>(mKey->get_Localizable(), s.IgnoreLength, s.IgnoreWords);
    InstallByteSwapper(
        smart_ptr<I_Page_ByteSwapper>(new Index_String_Page_ByteSwapper(mValueTemplate.get(), kIndexPageSize)));
    mKey->SetupConversionFlag();
}

Index_String::~Index_String() = default;

smart_ptr<Index_Page_imp> Index_String::CreatePageObject() {
    return smart_ptr<Index_Page_imp>(new Index_String_Page(this));
}

smart_ptr<I_IndexIterator> Index_String::CreateIterator() {
    EnsureStarted();
    return smart_ptr<I_IndexIterator>(new Index_String_Iterator(this));
}

void Index_String::InsertPage(IndexLocator& locator, u32 n) {
    Index_NotUnique::InsertPage(locator, n);
    mPage->AttachData(nullptr, false);
    locator.FreshPage = 1;
}

smart_ptr<I_Value> Index_String::CreateStorageValue() {
    if (!mConverter) return nullptr;
    smart_ptr<I_Value> v = mKey->Clone(false);
    const i32 type = mConverter->get_Type();
    // UTF-16 in either byte order keeps its text as units.
    if (type != 5 && type != 6) {
        auto* s = static_cast<Value_string*>(v.get());
        s->put_IsSingleByte(true);
        s->put_Allocated((mKey->get_MaxChars() + 1) * mConverter->get_MaxBytesPerUnit() + 1);
    }
    return v;
}

smart_ptr<I_Value> Index_String::MakeIndexValue(const I_Value* value) {
    const auto* source = dynamic_cast<const Value_string*>(value);
    if (!mConverter || !source) return nullptr;
    smart_ptr<I_Value> v = CreateStorageValue();
    static_cast<Value_string*>(v.get())->DoAssignFromUTF16(source, mConverter);
    return v;
}

void Index_String::ReadEntryValue(const void* entry, I_Value* target, bool swap) {
    auto* text = dynamic_cast<Value_string*>(target);
    if (!mConverter || !text) {
        Index_NotUnique::ReadEntryValue(entry, target, swap);
        return;
    }
    if (!mStored) mStored = CreateStorageValue();
    mStored->CopyFromIndex(entry, swap);
    // The stored bytes are in the converter's encoding; the target takes them as text.
    const char* b = mStored->begin();
    const char* e = mStored->end();
    if (b == e)
        text->put_String(u"", u"");
    else
        text->put_String(b, e, mConverter);
}

void Index_String::ApplyWords(const I_Value* value, REC_ID r, bool remove) {
    const std::u16string text = TextOf(value);
    const Index_String_Words::Split split = mWords->SplitText(text.data(), text.data() + text.size());
    if (split.Segments == 0) {
        // A text without words stands as a whole.
        if (remove)
            RemoveValue(value, r);
        else
            InsertValue(value, r);
        return;
    }
    smart_ptr<I_Value> word = mKey->Clone(false);
    for (const std::u16string& w : split.Words) {
        word->put_String(w.data(), w.data() + w.size());
        if (remove)
            RemoveValue(word.get(), r);
        else
            InsertValue(word.get(), r);
    }
}

void Index_String::AddRecord(const I_Value* value, REC_ID r) {
    if (r == 0) throw xIndexError(ERR_INDEX_ERROR);
    DiagnoseMTGuard guard;
    EnsureStarted();
    if (!mWords) {
        if (InsertValue(value, r)) AddRecordCountRaw(1);
        return;
    }
    if (value && !value->get_IsNull()) ApplyWords(value, r, false);
    AddRecordCountRaw(1);
}

void Index_String::DeleteRecord(const I_Value* value, REC_ID r) {
    EnsureStarted();
    if (r == 0 || mRecordCount == 0) throw xIndexError(ERR_INDEX_ERROR);
    DiagnoseMTGuard guard;
    if (!value || value->get_IsNull()) {
        AddRecordCountRaw(-1);
        return;
    }
    if (!mWords) {
        if (RemoveValue(value, r)) AddRecordCountRaw(-1);
        return;
    }
    ApplyWords(value, r, true);
    AddRecordCountRaw(-1);
}

String Index_String::SplitToWords(const String& text) {
    if (!mWords || !text.c_str()) return String();
    const Index_String_Words::Split split = mWords->SplitText(text.c_str(), text.c_str() + text.length());
    std::u16string joined;
    for (size_t i = 0; i < split.Words.size(); ++i) {
        if (i > 0) joined += u' ';
        joined += split.Words[i];
    }
    return String(joined.c_str());
}

u32 Index_String::CountWords(const String& text) {
    if (!mWords || !text.c_str()) return 0;
    return mWords->SplitText(text.c_str(), text.c_str() + text.length()).Segments;
}

smart_ptr<I_RowSet> Index_String::FindStartsWith(const I_Value* value, u32 maxRecID) {
    EnsureStarted();
    if (!value || value->get_IsNull() || get_DataPageCount() == 0) return nullptr;
    const u32 length = value->get_Length();
    I_Collator* collator = CollatorOf(mKey);
    IndexKeyPosition lower;
    IndexKeyPosition upper;
    {
        PrimaryStrength primary(collator);
        lower = mPage->LowerBound(value, true, length);
        upper = mPage->UpperBound(value, true, length);
    }
    mStatistics.Increment(idxstat::kFindRange);
    if (lower.Code == 2 || upper.Code == 0) return nullptr;
    auto* page = static_cast<Index_String_Page*>(mPage.get());
    smart_ptr<BitSet> set(new BitSet(maxRecID));
    smart_ptr<I_Value> scratch = mKey->Clone(false);
    smart_ptr<Predicate_Field> startsWith(new Predicate_Field_StartsWith_Value(*value));
    const u32 first = lower.Page;
    const u32 last = upper.Code == 2 ? get_LogicalPageCount() : upper.Page;
    u32 limit = 0xFFFFFFFFu;
    for (u32 p = first; p <= last; ++p) {
        LoadOrThrow(p, false);
        const u32 n = page->get_ValuesCount();
        if (n == 0) continue;
        const u32 from = p == first ? lower.Entry : 0;
        const u32 to = (p == last && upper.Code == 1) ? std::min<u32>(upper.Entry, n - 1) : n - 1;
        for (u32 i = from; i <= to && i < n; ++i) {
            ReadEntryValue(page->Entry(i), scratch.get(), get_NeedsSwap());
            if (startsWith->Match(*scratch)) page->AddEntriesRecIDs(set.get(), i, i + 1, limit);
        }
    }
    if (set->get_IsEmpty()) return nullptr;
    return MakeNewRowSet(smart_ptr<I_Set>(set.get()));
}

smart_ptr<I_RowSet> Index_String::ScanValues(u32 maxRecID, Predicate_Field& test) {
    EnsureStarted();
    if (get_DataPageCount() == 0) return nullptr;
    smart_ptr<BitSet> set(new BitSet(maxRecID));
    smart_ptr<I_IndexIterator> it = CreateIterator();
    smart_ptr<I_Value> scratch = mKey->Clone(false);
    bool accepted = false;
    bool starts = true;
    for (REC_ID r = it->First(); r != 0; r = it->Next(&starts)) {
        if (starts) {
            it->GetValue(scratch.get());
            accepted = test.Match(*scratch);
        }
        if (accepted) set->Append(r);
    }
    mStatistics.Increment(idxstat::kFindRange);
    if (set->get_IsEmpty()) return nullptr;
    return MakeNewRowSet(smart_ptr<I_Set>(set.get()));
}

smart_ptr<I_RowSet> Index_String::FindEndsWith(const I_Value* value, u32 maxRecID) {
    if (!value || value->get_IsNull()) return nullptr;
    smart_ptr<Predicate_Field> test(new Predicate_Field_EndsWith_Value(*value));
    return ScanValues(maxRecID, *test);
}

smart_ptr<I_RowSet> Index_String::FindContains(const I_Value* value, u32 maxRecID) {
    if (!value || value->get_IsNull()) return nullptr;
    smart_ptr<Predicate_Field> test(new Predicate_Field_Contains_Value(*value));
    return ScanValues(maxRecID, *test);
}

}  // namespace brik
