#include "Services/HashMap/HashMap.h"

#include <unicode/uchar.h>
#include <unicode/ustring.h>

#include <memory>

#include "Base/Invariant.h"

namespace brik {

namespace {

inline u32 Get16(const unsigned char* p) { return u32(p[0]) | (u32(p[1]) << 8); }

// Names of plain ASCII without capitals hash as they are.
bool NeedsLowering(const char16_t* units, i32 length) {
    for (i32 i = 0; i < length; ++i) {
        const char16_t u = units[i];
        if ((u >= 65 && u <= 90) || u >= 128) return true;
    }
    return false;
}

constexpr i32 kStackUnits = 128;

inline char16_t AsciiLower(char16_t u) { return u >= u'A' && u <= u'Z' ? static_cast<char16_t>(u + 32) : u; }

// Case-blind equality as ICU's full case folding answers it. ASCII units fold one to one to
// ASCII and no unit folds to nothing, so an ASCII mismatch or a length difference after equal
// ASCII units decides without ICU; a unit beyond ASCII hands the pair to ICU.
bool EqualIgnoringCase(const String& a, const String& b) {
    const char16_t* x = a.c_str();
    const char16_t* y = b.c_str();
    const i32 n = a.length();
    const i32 m = b.length();
    if (x && y) {
        const i32 common = n < m ? n : m;
        i32 i = 0;
        for (; i < common; ++i) {
            if (x[i] >= 128 || y[i] >= 128) break;
            if (AsciiLower(x[i]) != AsciiLower(y[i])) return false;
        }
        if (i == common) return n == m;
    }
    return a.caseCompare(b, 0) == 0;
}

}  // namespace

u32 SuperFastHash(const void* data, u32 byteCount) {
    if (byteCount == 0 || !data) return 0;
    const auto* p = static_cast<const unsigned char*>(data);
    u32 hash = byteCount;
    const u32 rem = byteCount & 3;
    for (u32 n = byteCount >> 2; n > 0; --n) {
        hash += Get16(p);
        const u32 tmp = (Get16(p + 2) << 11) ^ hash;
        hash = (hash << 16) ^ tmp;
        p += 4;
        hash += hash >> 11;
    }
    switch (rem) {
        case 3:
            hash += Get16(p);
            hash ^= hash << 16;
            hash ^= static_cast<u32>(static_cast<i32>(static_cast<signed char>(p[2]))) << 18;
            hash += hash >> 11;
            break;
        case 2:
            hash += Get16(p);
            hash ^= hash << 11;
            hash += hash >> 17;
            break;
        case 1:
            hash += static_cast<u32>(static_cast<i32>(static_cast<signed char>(p[0])));
            hash ^= hash << 10;
            hash += hash >> 1;
            break;
        default:
            break;
    }
    hash ^= hash << 3;
    hash += hash >> 5;
    hash ^= hash << 2;
    hash += hash >> 15;
    hash ^= hash << 10;
    return hash;
}

u32 HashMap::NameHash(const char16_t* units, i32 length, bool caseSensitive) {
    if (!units || length <= 0) return 0;
    if (caseSensitive || !NeedsLowering(units, length)) {
        return SuperFastHash(units, static_cast<u32>(length) * 2);
    }
    char16_t stackBuffer[kStackUnits];
    std::unique_ptr<char16_t[]> heap;
    char16_t* buffer = stackBuffer;
    i32 room = kStackUnits;
    if (length >= kStackUnits) {
        room = length + 1;
        heap.reset(new char16_t[static_cast<size_t>(room)]);
        buffer = heap.get();
    }
    // ASCII without a capital I lowers to ASCII in every locale (only Turkic locales treat I
    // otherwise): the same text ICU would give, without the call.
    bool plain = true;
    for (i32 i = 0; i < length && plain; ++i) plain = units[i] < 128 && units[i] != u'I';
    if (plain) {
        for (i32 i = 0; i < length; ++i) buffer[i] = AsciiLower(units[i]);
        return SuperFastHash(buffer, static_cast<u32>(length) * 2);
    }
    UErrorCode status = U_ZERO_ERROR;
    i32 lowered = u_strToLower(reinterpret_cast<UChar*>(buffer), room,
                               reinterpret_cast<const UChar*>(units), length, nullptr, &status);
    if (status == U_BUFFER_OVERFLOW_ERROR || lowered > room) {
        // Lowering can lengthen a text (U+0130 gives two units): ask again with the room ICU names.
        room = lowered;
        heap.reset(new char16_t[static_cast<size_t>(room)]);
        buffer = heap.get();
        status = U_ZERO_ERROR;
        lowered = u_strToLower(reinterpret_cast<UChar*>(buffer), room,
                               reinterpret_cast<const UChar*>(units), length, nullptr, &status);
    }
    // Should ICU fail anyway, the name hashes as given: Find still compares names case-blind.
    if (U_FAILURE(status) || lowered <= 0 || lowered > room) {
        return SuperFastHash(units, static_cast<u32>(length) * 2);
    }
    return SuperFastHash(buffer, static_cast<u32>(lowered) * 2);
}

HashMap::HashMap() : Array<hash_item*, PtrItems<hash_item*>>(kDefaultRoom, true) {}

u32 HashMap::LowerBound(u32 hash) const {
    ZINVARIANT(mHashes.size() == get_Count(), "2: hash map: hashes beside the items");
    const size_t count = mHashes.size();
    if (count == 0) return 1;
    // Halving without a branch on the comparison: the search runs over a table in cache, where
    // mispredicted branches cost more than the reads.
    const u32* base = mHashes.data();
    for (size_t n = count; n > 1;) {
        const size_t half = n / 2;
        base = base[half] < hash ? base + half : base;
        n -= half;
    }
    return static_cast<u32>(base - mHashes.data()) + (*base < hash ? 1u : 0u) + 1;
}

void HashMap::Clear() noexcept {
    Array::Clear();
    mHashes.clear();
}

void HashMap::Add(const String& name, void* object) {
    if (name.isEmpty()) return;
    auto item = std::make_unique<hash_item>();
    item->name = name;
    item->hash = HashOf(name);
    item->object = object;
    const u32 position = LowerBound(item->hash);
    mHashes.insert(mHashes.begin() + (position - 1), item->hash);
    try {
        InsertItem(position - 1, item.get());
    } catch (...) {
        mHashes.erase(mHashes.begin() + (position - 1));
        throw;
    }
    item.release();
}

bool HashMap::Remove(const String& name, const void* object) {
    const u32 hash = HashOf(name);
    for (u32 i = LowerBound(hash) - 1; i < get_Count() && mHashes[i] == hash; ++i) {
        // Equal hashes of other names are no match: only this name's item may go.
        if ((*this)[i]->object == object && EqualIgnoringCase(name, (*this)[i]->name)) {
            RemoveItemAt(i);
            mHashes.erase(mHashes.begin() + i);
            return true;
        }
    }
    return false;
}

void* HashMap::Find(const String& name) const {
    if (get_IsEmpty()) return nullptr;
    const u32 hash = HashOf(name);
    for (u32 i = LowerBound(hash) - 1; i < get_Count() && mHashes[i] == hash; ++i) {
        const hash_item* item = (*this)[i];
        if (EqualIgnoringCase(name, item->name)) return item->object;
    }
    return nullptr;
}

void* HashMap::FindDuplicate(bool caseSensitive) const {
    for (u32 i = 0; i + 1 < get_Count(); ++i) {
        if (StringCompare((*this)[i]->name, (*this)[i + 1]->name, caseSensitive) == 0) {
            return (*this)[i]->object;
        }
    }
    return nullptr;
}

}  // namespace brik
