// Slotted page of variable-length values: the bytes grow up from the page start, a directory of
// item offsets grows down from the item count at the page end. Item k holds record first + k.
#pragma once

#include <cstring>
#include <string>

#include "Base/Invariant.h"
#include "Base/Types.h"
#include "Exceptions/Exceptions.h"
#include "Strings/String.h"

namespace brik {

// Source unit named in the var-char errors.
inline constexpr const char* kVarCharSourceUnit =
    "sources\\ZKernel\\BRIK\\prot\\Structure_Storage\\VarCharFile\\BRIK_VarCharFile";

// What the self-check and the clean-up of deleted values need of the table.
struct VarCharTable {
    virtual ~VarCharTable() = default;
    // Records 1 .. count have a slot, deleted or not.
    virtual u32 get_RecordCount() const = 0;
    virtual bool HasRecord(REC_ID id) const = 0;
};

[[noreturn]] inline void ThrowVarCharCorrupted(const char* function, u32 line, const String& text) {
    ThrowInternalError(ERR_INTERNAL_VARCHAR_CORRUPTED, kVarCharSourceUnit, function, line, text.c_str());
}

template <class OffsetT, class CountT>
class VarCharPage_T {
  public:
    static constexpr u32 kPageSize = 4096;
    static constexpr u32 kCountPos = kPageSize - sizeof(CountT);
    // Directory entry k lies at kEntry0Pos - k * sizeof(OffsetT).
    static constexpr u32 kEntry0Pos = kCountPos - sizeof(OffsetT);
    static constexpr u32 kMaxItemCount = (kPageSize - sizeof(CountT) - sizeof(OffsetT)) / sizeof(OffsetT);
    // A value must fit a page of its own, with room for a resize to succeed: shorter than this.
    static constexpr u32 kValueLimit = kPageSize - sizeof(CountT) - 2 * sizeof(OffsetT);

    VarCharPage_T() = default;
    VarCharPage_T(const VarCharPage_T&) = delete;
    VarCharPage_T& operator=(const VarCharPage_T&) = delete;
    virtual ~VarCharPage_T() = default;

    // The page's bytes, in machine order; null detaches.
    void AttachBody(u8* body) { mBytes = body; }
    u8* get_PageBytes() const { return mBytes; }
    bool get_IsAttached() const { return mBytes != nullptr; }

    REC_ID FirstRecID() const { return mFirstRecID; }
    void SetFirstRecID(REC_ID id) { mFirstRecID = id; }

    u32 ItemCount() const { return LoadAt<CountT>(kCountPos); }
    void SetItemCount(u32 n) { StoreAt<CountT>(kCountPos, static_cast<CountT>(n)); }
    // first + count - 1 (wraps below first for an empty page, as the page's run is empty).
    REC_ID LastRecID() const { return mFirstRecID + ItemCount() - 1; }

    u32 Entry(u32 k) const { return LoadAt<OffsetT>(kEntry0Pos - k * static_cast<u32>(sizeof(OffsetT))); }
    void SetEntry(u32 k, u32 value) {
        StoreAt<OffsetT>(kEntry0Pos - k * static_cast<u32>(sizeof(OffsetT)), static_cast<OffsetT>(value));
    }

    // First byte of the directory for n items; data may not pass it.
    static u32 DataLimit(u32 n) { return kEntry0Pos - n * static_cast<u32>(sizeof(OffsetT)); }

    // page size - count - (n + 1) entries - end of data; negative only on a damaged page.
    i64 FreeSpace() const {
        const u32 n = ItemCount();
        return static_cast<i64>(kPageSize) - static_cast<i64>(sizeof(CountT)) -
               static_cast<i64>(sizeof(OffsetT)) * (static_cast<i64>(n) + 1) - static_cast<i64>(Entry(n));
    }

    bool Contains(REC_ID r) const {
        const u64 n = ItemCount();
        return n > 0 && r >= mFirstRecID && u64(r) <= u64(mFirstRecID) + n - 1;
    }

    // Room for the bytes and one more directory entry.
    bool CanAppend(u32 len) const {
        if (ItemCount() >= kMaxItemCount) return false;
        return FreeSpace() - static_cast<i64>(sizeof(OffsetT)) >= static_cast<i64>(len);
    }

    void Append(const void* data, u32 len) {
        const u32 n = ItemCount();
        if (!CanAppend(len)) ThrowDamaged("brik::VarCharPage_2::Append", __LINE__, mFirstRecID + n);
        const u32 end = Entry(n);
        if (len) std::memcpy(mBytes + end, data, len);
        SetEntry(n + 1, end + len);
        SetItemCount(n + 1);
    }

    // Adds empty items while a directory entry fits; answers how many are left to add.
    u32 AppendEmptyItems(u32 m) {
        u32 n = ItemCount();
        // A damaged count would put entry n outside the page.
        if (n > kMaxItemCount) ThrowDamaged("brik::VarCharPage_2::AppendEmptyItems", __LINE__, mFirstRecID);
        const u32 end = Entry(n);
        while (m > 0 && n < kMaxItemCount && FreeSpace() >= static_cast<i64>(sizeof(OffsetT))) {
            SetEntry(n + 1, end);
            ++n;
            SetItemCount(n);
            --m;
        }
        return m;
    }

    // Length of r's value; r must be on the page.
    u32 ItemLength(REC_ID r) const {
        const u32 k = r - mFirstRecID;
        CheckItem(k, "brik::VarCharPage_2::ItemLength", __LINE__);
        return Entry(k + 1) - Entry(k);
    }

    // 0 when r is not on the page; else copies min(bufferLength, item length) bytes.
    u32 Read(REC_ID r, void* buffer, u32 bufferLength) const {
        if (!Contains(r)) return 0;
        const u32 k = r - mFirstRecID;
        CheckItem(k, "brik::VarCharPage_2::Read", __LINE__);
        const u32 s = Entry(k);
        const u32 len = Entry(k + 1) - s;
        const u32 count = len < bufferLength ? len : bufferLength;
        if (count) std::memcpy(buffer, mBytes + s, count);
        return count;
    }

    // The page can take len bytes for r in place.
    bool CanResizeItem(REC_ID r, u32 len) const {
        const u32 old = ItemLength(r);
        if (len <= old) return true;
        return static_cast<i64>(len - old) < FreeSpace();
    }

    // Replaces r's value, moving the values after it; the caller made sure it fits.
    void Update(REC_ID r, const void* data, u32 len) {
        const u32 n = ItemCount();
        const u32 k = r - mFirstRecID;
        CheckItem(k, "brik::VarCharPage_2::Update", __LINE__);
        const u32 s = Entry(k);
        const u32 oldLen = Entry(k + 1) - s;
        const u32 end = Entry(n);
        if (end > DataLimit(n) || s + oldLen > end) ThrowDamaged("brik::VarCharPage_2::Update", __LINE__, r);
        const i64 d = static_cast<i64>(len) - static_cast<i64>(oldLen);
        if (d > 0 && d > FreeSpace()) ThrowDamaged("brik::VarCharPage_2::Update", __LINE__, r);
        if (d != 0) {
            const u32 tail = end - (s + oldLen);
            if (tail) std::memmove(mBytes + s + len, mBytes + s + oldLen, tail);
            const u32 newEnd = static_cast<u32>(static_cast<i64>(end) + d);
            if (d < 0) std::memset(mBytes + newEnd, 0, static_cast<size_t>(-d));
            for (u32 j = k + 1; j <= n; ++j) SetEntry(j, static_cast<u32>(static_cast<i64>(Entry(j)) + d));
        }
        if (len) std::memcpy(mBytes + s, data, len);
    }

    // The first record id that moves when r is to take len bytes: the first item boundary past
    // the middle of the data, counting len for the items from r on. First + count when no item
    // can move (a single item).
    REC_ID FindSplitRecID(REC_ID r, u32 len) const {
        const u32 n = ItemCount();
        if (n > kMaxItemCount) ThrowDamaged("brik::VarCharPage_2::Split", __LINE__, mFirstRecID);
        const u32 b = Entry(n);
        const u64 half = (u64(len) + b) / 2;
        for (u32 k = 2; k <= n; ++k) {
            const REC_ID i = mFirstRecID + k - 1;
            const u64 boundary = u64(Entry(k)) + (i >= r ? len : 0);
            if (boundary > half) return i;
        }
        return mFirstRecID + n;
    }

    // Moves the items from `from` on into image (a zeroed page): count, rebased directory and
    // bytes; this page keeps the items before, with the moved bytes and entries zeroed.
    // Answers how many items moved.
    u32 MoveTailTo(REC_ID from, u8* image) {
        const u32 n = ItemCount();
        const u32 k0 = from - mFirstRecID;
        if (k0 > n || k0 == 0) ThrowDamaged("brik::VarCharPage_2::Split", __LINE__, from);
        CheckDirectory("brik::VarCharPage_2::Split", __LINE__);
        const u32 c = n - k0;
        const u32 base = Entry(k0);
        const u32 end = Entry(n);
        VarCharPage_T target;
        target.AttachBody(image);
        for (u32 j = 0; j <= c; ++j) target.SetEntry(j, Entry(k0 + j) - base);
        target.SetItemCount(c);
        if (end > base) {
            std::memcpy(image, mBytes + base, end - base);
            std::memset(mBytes + base, 0, end - base);
        }
        for (u32 j = k0 + 1; j <= n; ++j) SetEntry(j, 0);
        SetItemCount(k0);
        // The directory was checked above; both parts of it must still describe their pages.
        ZINVARIANT(DirectoryFits() && target.DirectoryFits() && target.Entry(0) == 0,
                   "6: a split leaves both pages' directories ascending inside their data areas");
        return c;
    }

    // Byte-order conversion of count and directory; value bytes are never swapped. A count
    // beyond the page's capacity (a damaged page) is bounded so no byte outside the page moves.
    static void SwapToNative(u8* page) {
        SwapAt<CountT>(page, kCountPos);
        SwapDirectory(page, LoadAt<CountT>(page, kCountPos));
    }
    static void SwapFromNative(u8* page) {
        const u32 n = LoadAt<CountT>(page, kCountPos);
        SwapDirectory(page, n);
        SwapAt<CountT>(page, kCountPos);
    }

    // What is wrong with item k's entries, if anything.
    struct ItemCheck {
        u32 start;
        u32 end;
        u32 bound;  // highest start the directory leaves room for
        bool tooLong;
        bool startBeyond;
        bool endBeforeStart;
        bool Sane() const { return !tooLong && !startBeyond && !endBeforeStart; }
    };
    ItemCheck CheckItemAt(u32 k, u32 maxLength) const {
        ItemCheck c{Entry(k), Entry(k + 1), DataLimit(ItemCount()), false, false, false};
        c.tooLong = c.end >= c.start && c.end - c.start > maxLength;
        c.startBeyond = c.start > c.bound;
        c.endBeforeStart = c.end < c.start;
        return c;
    }

    // Empties the values of records the table does not hold; answers whether anything changed.
    bool ClearDeletedValues(const VarCharTable& table, u32 maxLength) {
        const u32 n = ItemCount();
        if (n > kMaxItemCount) return false;
        bool changed = false;
        for (u32 k = 0; k < n; ++k) {
            const REC_ID r = mFirstRecID + k;
            if (table.HasRecord(r)) continue;
            const ItemCheck c = CheckItemAt(k, maxLength);
            if (!c.Sane() || c.end == c.start || c.end > c.bound) continue;
            if (Entry(n) > DataLimit(n)) return changed;
            if (!changed) OnBeforeChange();
            Update(r, nullptr, 0);
            changed = true;
        }
        return changed;
    }

  protected:
    // Called once before ClearDeletedValues changes the page (a cached page must be marked
    // dirty before it changes, so that its old image is kept).
    virtual void OnBeforeChange() {}

    template <class T>
    static T LoadAt(const u8* page, u32 pos) {
        T v;
        std::memcpy(&v, page + pos, sizeof(T));
        return v;
    }
    template <class T>
    T LoadAt(u32 pos) const {
        return LoadAt<T>(mBytes, pos);
    }
    template <class T>
    void StoreAt(u32 pos, T v) {
        std::memcpy(mBytes + pos, &v, sizeof(T));
    }
    template <class T>
    static void SwapAt(u8* page, u32 pos) {
        u8* p = page + pos;
        for (u32 i = 0; i < sizeof(T) / 2; ++i) {
            u8 t = p[i];
            p[i] = p[sizeof(T) - 1 - i];
            p[sizeof(T) - 1 - i] = t;
        }
    }
    static void SwapDirectory(u8* page, u32 n) {
        if (n > kMaxItemCount) n = kMaxItemCount;
        for (u32 k = 0; k <= n; ++k) SwapAt<OffsetT>(page, kEntry0Pos - k * static_cast<u32>(sizeof(OffsetT)));
    }

    // Item k and its neighbour entries describe bytes inside the data area.
    void CheckItem(u32 k, const char* function, u32 line) const {
        const u32 n = ItemCount();
        if (n > kMaxItemCount || k >= n) ThrowDamaged(function, line, mFirstRecID + k);
        const u32 s = Entry(k);
        const u32 t = Entry(k + 1);
        if (t < s || t > DataLimit(n)) ThrowDamaged(function, line, mFirstRecID + k);
    }
    // The directory ascends and ends inside the data area; never throws (for the invariant checks).
    bool DirectoryFits() const {
        const u32 n = ItemCount();
        if (n > kMaxItemCount) return false;
        for (u32 k = 0; k < n; ++k)
            if (Entry(k + 1) < Entry(k)) return false;
        return Entry(n) <= DataLimit(n);
    }
    // The whole directory is ascending and inside the data area.
    void CheckDirectory(const char* function, u32 line) const {
        const u32 n = ItemCount();
        if (n > kMaxItemCount) ThrowDamaged(function, line, mFirstRecID);
        for (u32 k = 0; k < n; ++k)
            if (Entry(k + 1) < Entry(k)) ThrowDamaged(function, line, mFirstRecID + k);
        if (Entry(n) > DataLimit(n)) ThrowDamaged(function, line, mFirstRecID + n);
    }
    [[noreturn]] void ThrowDamaged(const char* function, u32 line, REC_ID r) const {
        String text("VarCharPage: damaged page. RecID=");
        text.addUInt(r);
        text += " FirstRecID=";
        text.addUInt(mFirstRecID);
        text += " ItemCount=";
        text.addUInt(ItemCount());
        ThrowVarCharCorrupted(function, line, text);
    }

    u8* mBytes = nullptr;
    REC_ID mFirstRecID = 0;
};

}  // namespace brik
