#include "Indexes/Hash/Index_Hash.h"

#include <algorithm>
#include <cstring>
#include <vector>

#include "Base/InterfaceIds.h"
#include "Exceptions/Exceptions.h"
#include "Interfaces/I_IndexIterator.h"
#include "Sets/ArraySet.h"
#include "Sets/BitSet.h"
#include "Values/Compound/Value_Compound.h"
#include "Values/Value_Numeric.h"

namespace brik {

namespace {


[[noreturn]] void Refuse(const char* what) { throw xFeatureError(ERR_FEATURE_NOT_SUPPORTED, what); }

inline u32 Rot(u32 x, u32 k) { return (x << k) | (x >> (32 - k)); }

inline void Mix(u32& a, u32& b, u32& c) {
    a -= c; a ^= Rot(c, 4);  c += b;
    b -= a; b ^= Rot(a, 6);  a += c;
    c -= b; c ^= Rot(b, 8);  b += a;
    a -= c; a ^= Rot(c, 16); c += b;
    b -= a; b ^= Rot(a, 19); a += c;
    c -= b; c ^= Rot(b, 4);  b += a;
}

inline void Final(u32& a, u32& b, u32& c) {
    c ^= b; c -= Rot(b, 14);
    a ^= c; a -= Rot(c, 11);
    b ^= a; b -= Rot(a, 25);
    c ^= b; c -= Rot(b, 16);
    a ^= c; a -= Rot(c, 4);
    b ^= a; b -= Rot(a, 14);
    c ^= b; c -= Rot(b, 24);
}

inline u32 Le32(const u8* p) {
    return u32{p[0]} | (u32{p[1]} << 8) | (u32{p[2]} << 16) | (u32{p[3]} << 24);
}

smart_ptr<I_Value> HashKey() { return smart_ptr<I_Value>(new Value_ulong(0)); }

I_FieldEx* AsFieldEx(I_Field* field) {
    return field ? static_cast<I_FieldEx*>(field->QueryInterface(iid::I_FieldEx)) : nullptr;
}

// Searched is the index's for the length of one search, also one that ends by an error.
class SearchedScope {
  public:
    SearchedScope(const I_Value*& slot, const I_Value* value) : mSlot(slot), mPrevious(slot) { slot = value; }
    ~SearchedScope() { mSlot = mPrevious; }
    SearchedScope(const SearchedScope&) = delete;
    SearchedScope& operator=(const SearchedScope&) = delete;

  private:
    const I_Value*& mSlot;
    const I_Value* mPrevious;
};

}  // namespace

u32 Index_Hash::HashBytes(const void* data, u32 length) {
    const u8* p = static_cast<const u8*>(data);
    u32 a = 0x9E735650u + length;
    u32 b = a;
    u32 c = a;
    u32 left = length;
    // A 12-byte remainder is mixed too: the tail below is 0 to 11 bytes.
    while (left >= 12) {
        a += Le32(p);
        b += Le32(p + 4);
        c += Le32(p + 8);
        Mix(a, b, c);
        p += 12;
        left -= 12;
    }
    for (u32 j = 0; j < left; ++j) {
        const u32 byte = p[j];
        if (j < 4)
            a += byte << (8 * j);
        else if (j < 8)
            b += byte << (8 * (j - 4));
        else
            c += byte << (8 * (j - 7));
    }
    Final(a, b, c);
    return c;
}

u32 Index_Hash::HashOf(const I_Value* value) {
    if (value->QueryInterface(iid::I_ValueCompound)) return HashBytes(nullptr, 0);
    return HashBytes(value->begin(), value->begin() ? value->get_ByteLength() : 0);
}

Index_Hash::Index_Hash(const I_Value* value, I_Field* field, smart_ptr<I_File> file, u32 id, const String& name,
                       bool unique)
    : Index_NotUnique(HashKey().get(), AsFieldEx(field), std::move(file), id, name),
      mFieldValue(value ? value->Clone(true) : nullptr),
      mUnique(unique),
      mReader(field) {
    if (!mFieldValue) throw xIndexError(ERR_INDEX_ERROR);
    mScratch = mFieldValue->Clone(false);
}

smart_ptr<Index_Page_imp> Index_Hash::CreatePageObject() {
    return smart_ptr<Index_Page_imp>(new Index_Hash_Page(this));
}

void Index_Hash::PutHash(const I_Value* value) { mValueTemplate->put_ULong(HashOf(value)); }

// ---------------------------------------------------------------- inserts and removes

bool Index_Hash::InsertValue(const I_Value* value, REC_ID r) {
    if (!value || value->get_IsNull()) return true;
    if (mUnique) {
        if (FindCount(value, nullptr)) ThrowCorrupted(ERR_INDEX_UNIQUE_VIOLATION);
    } else {
        PutHash(value);
    }
    // FindCount left the hash in the page value.
    return Index_NotUnique::InsertValue(mValueTemplate.get(), r);
}

bool Index_Hash::RemoveValue(const I_Value* value, REC_ID r) {
    if (!value || value->get_IsNull()) return false;
    PutHash(value);
    return Index_NotUnique::RemoveValue(mValueTemplate.get(), r);
}

// ---------------------------------------------------------------- searches

void Index_Hash::CheckCollisions(ArraySet& set) {
    if (!mReader) Refuse("I_Field::ReadValue");
    std::vector<REC_ID> kept;
    const u32 n = set.get_Count();
    kept.reserve(n);
    for (u32 i = 1; i <= n; ++i) {
        const REC_ID r = set(i);
        mReader->ReadValue(r, mScratch.get());
        if (mSearched->Compare(*mScratch, NatureCompare) != 0) continue;
        kept.push_back(r);
        // One record holds the value of a unique index: the rest are other values of the hash.
        if (mUnique) break;
    }
    if (kept.size() == n) return;
    set.Clear();
    for (REC_ID r : kept) set.Append(r);
}

smart_ptr<I_RowSet> Index_Hash::FindAsArraySet(const I_Value* value, u32 limit) {
    if (!value || value->get_IsNull()) return nullptr;
    EnsureStarted();
    PutHash(value);
    SearchedScope searched(mSearched, value);
    if (get_DataPageCount() == 0) return nullptr;
    mStatistics.Increment(idxstat::kValueExists);
    u32 count = 0;
    if (!mPage->FindValue(mValueTemplate.get(), &count)) return nullptr;
    smart_ptr<ArraySet> set(new ArraySet(std::min(count, limit)));
    mPage->AddValueRecIDs(set.get(), mValueTemplate.get(), limit);
    mStatistics.Increment(idxstat::kFindValue);
    CheckCollisions(*set);
    if (set->get_IsEmpty()) return nullptr;
    return MakeNewRowSet(smart_ptr<I_Set>(set.get()));
}

bool Index_Hash::FindCount(const I_Value* value, u32* count) {
    if (count) *count = 0;
    if (!value || value->get_IsNull()) return false;
    EnsureStarted();
    PutHash(value);
    if (get_DataPageCount() == 0) return false;
    mStatistics.Increment(idxstat::kValueExists);
    if (!mPage->FindValue(mValueTemplate.get(), nullptr)) return false;
    smart_ptr<I_RowSet> rows = FindAsArraySet(value, 0xFFFFFFFFu);
    if (!rows) return false;
    if (count) *count = rows->get_Count();
    return true;
}

smart_ptr<I_RowSet> Index_Hash::FindAsBitSet(const I_Value* value, u32 maxRecID) {
    smart_ptr<I_RowSet> rows = FindAsArraySet(value, 0xFFFFFFFFu);
    if (!rows) return nullptr;
    smart_ptr<BitSet> bits(new BitSet(maxRecID));
    smart_ptr<I_SetIterator> it = rows->MakeNewIterator();
    for (REC_ID r = it->FirstItem(); r != 0; r = it->NextItem()) bits->Append(r);
    return MakeNewRowSet(smart_ptr<I_Set>(bits.get()));
}

smart_ptr<I_RowSet> Index_Hash::FindAsBitSet(const Range* range, u32 maxRecID) {
    // Hashes have no order: only the range of everything has an answer.
    const bool unbounded = range && !range->get_LeftValue() && !range->get_RightValue() &&
                           !range->get_IsLeftIncluded() && !range->get_IsRightIncluded();
    if (!unbounded) Refuse("FindAsBitSet(range) for hash-index");
    return Index_NotUnique::FindAsBitSet(range, maxRecID);
}

smart_ptr<I_RowSet> Index_Hash::FindAsBitSet(smart_ptr<IndexValueArray>, smart_ptr<RangeList>, u32) {
    Refuse("FindAsBitSet(values, ranges) for hash-index");
}
smart_ptr<I_RowSet> Index_Hash::FindAsBitSet(smart_ptr<RangeList>, u32) {
    Refuse("FindAsBitSet(ranges) for hash-index");
}
smart_ptr<I_RowSet> Index_Hash::FindAsBitSet(smart_ptr<IndexValueArray>, u32) {
    Refuse("FindAsBitSet(values) for hash-index");
}
smart_ptr<I_RowSet> Index_Hash::FindAsArraySet(const Range*, u32) { Refuse("FindAsArraySet(range) for hash-index"); }
smart_ptr<I_RowSet> Index_Hash::FindFirstN(u32, u32) { Refuse("FindFirstN for hash-index"); }
smart_ptr<I_RowSet> Index_Hash::FindStartsWith(const I_Value*, u32) { Refuse("FindStartsWith for hash-index"); }
smart_ptr<I_RowSet> Index_Hash::FindEndsWith(const I_Value*, u32) { Refuse("FindEndsWith for hash-index"); }
smart_ptr<I_RowSet> Index_Hash::FindContains(const I_Value*, u32) { Refuse("FindContains for hash-index"); }
smart_ptr<I_RowSet> Index_Hash::FindLike(I_ValueMatcher*, u32) { Refuse("FindLike for hash-index"); }
smart_ptr<I_RowSet> Index_Hash::FindRegEx(I_ValueMatcher*, u32) { Refuse("FindRegEx for hash-index"); }
smart_ptr<I_IndexIterator> Index_Hash::CreateIterator() { Refuse("Using IndexIterator for hash-index"); }

void Index_Hash::Dump(I_OStream* stream) {
    if (!stream) return;
    EnsureStarted();
    // The pages' own walk: the refused iterator is the callers' road, not the dump's.
    smart_ptr<I_IndexIterator> it = Index_NotUnique::CreateIterator();
    smart_ptr<I_Value> scratch = mValueTemplate->Clone(false);
    const u32 count = get_LogicalPageCount();
    for (u32 n = get_FirstDataPage(); n <= count; ++n) {
        if (!it->LoadPage(n, false)) break;
        mPage->Dump(stream, it.get(), scratch.get());
    }
}

}  // namespace brik
