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
    u32 low = 1;
    u32 high = get_Count() + 1;
    while (low < high) {
        const u32 middle = low + (high - low) / 2;
        if ((*this)[middle - 1]->hash < hash) low = middle + 1;
        else high = middle;
    }
    return low;
}

void HashMap::Add(const String& name, void* object) {
    if (name.isEmpty()) return;
    auto item = std::make_unique<hash_item>();
    item->name = name;
    item->hash = HashOf(name);
    item->object = object;
    const u32 position = LowerBound(item->hash);
    InsertItem(position - 1, item.get());
    item.release();
}

bool HashMap::Remove(const String& name, const void* object) {
    const u32 hash = HashOf(name);
    for (u32 i = LowerBound(hash) - 1; i < get_Count() && (*this)[i]->hash == hash; ++i) {
        // Equal hashes of other names are no match: only this name's item may go.
        if ((*this)[i]->object == object && name.caseCompare((*this)[i]->name, 0) == 0) {
            RemoveItemAt(i);
            return true;
        }
    }
    return false;
}

void* HashMap::Find(const String& name) const {
    if (get_IsEmpty()) return nullptr;
    const u32 hash = HashOf(name);
    for (u32 i = LowerBound(hash) - 1; i < get_Count() && (*this)[i]->hash == hash; ++i) {
        const hash_item* item = (*this)[i];
        if (name.caseCompare(item->name, 0) == 0) return item->object;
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
