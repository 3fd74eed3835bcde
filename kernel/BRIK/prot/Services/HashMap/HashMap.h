// Name -> object map of the schema collections and the statement cache: items sorted by the
// hash of their name, names compared without regard to case.
#pragma once

#include <vector>

#include "Arrays/Array.h"
#include "Base/Types.h"
#include "Strings/String.h"

namespace brik {

struct hash_item {
    String name;
    u32 hash = 0;
    void* object = nullptr;  // not counted
};

// Paul Hsieh's SuperFastHash, first published form; 0 for an empty input.
u32 SuperFastHash(const void* data, u32 byteCount);

class HashMap : public Array<hash_item*, PtrItems<hash_item*>> {
  public:
    HashMap();

    // An empty name is not added. Adds before the first item whose hash is not smaller, so the
    // newest of equal hashes comes first; an equal name already present stays (FindDuplicate
    // reports such pairs).
    void Add(const String& name, void* object);
    // Removes the item of that name (without regard to case) holding object; false when there
    // is none.
    bool Remove(const String& name, const void* object);
    // The object of the first item of the name's hash whose name equals name without regard
    // to case; null when there is none.
    void* Find(const String& name) const;
    // The object of the first item whose name equals the next item's name; null when none.
    void* FindDuplicate(bool caseSensitive) const;

    // Hash of a name as this map files it: lowered first unless the map is case-sensitive.
    u32 HashOf(const String& name) const { return NameHash(name.c_str(), name.length(), mCaseSensitive != 0); }
    static u32 NameHash(const char16_t* units, i32 length, bool caseSensitive);

    u16 get_CaseSensitive() const { return mCaseSensitive; }
    void put_CaseSensitive(u16 flag) { mCaseSensitive = flag; }

    // Drops every item.
    void Clear() noexcept;

  private:
    // Items change only through Add, Remove and Clear, which keep mHashes beside them.
    using Array::AddItem;
    using Array::InsertItem;
    using Array::RemoveItem;
    using Array::RemoveItemAt;

    // 1-based position of the first item whose hash is not smaller than hash; count + 1 when
    // every hash is smaller.
    u32 LowerBound(u32 hash) const;

    u16 mCaseSensitive = 0;
    // The items' hashes in item order: the position search reads these instead of following
    // each item's pointer.
    std::vector<u32> mHashes;
};

}  // namespace brik
