// A not-unique index over storage of one kind, and small helpers to read its pages and answers.
#pragma once

#include "ScratchFolder.h"
#include "StorageKind.h"

#include <memory>
#include <string>
#include <vector>

#include "Cache/Cache.h"
#include "Files/File.h"
#include "Interfaces/I_IndexIterator.h"
#include "Indexes/Iterators/IndexIterator_Imp.h"
#include "Indexes/NotUnique/Index_NotUnique.h"
#include "Indexes/NotUnique/Index_NotUnique_Page.h"
#include "Indexes/Pages/Index_Page_Inventory.h"
#include "LowLevel/Volume/VolumeOnFile/VolumeOnFile.h"
#include "Sets/ArraySet.h"
#include "Sets/BitSet.h"
#include "Sets/RowSet.h"
#include "Streams/Streams.h"
#include "Values/Value_Numeric.h"

namespace brik::index_test {

using test::Held;

inline constexpr u64 kIndexName = 0x0500000021ull;

// The storage an index file lives in: in memory, a file on disk, or embedded in a volume with a small
// page cache (in the machine's byte order or the other one) or without a cache.
struct IndexStorage {
    Held held;
    test::ScratchFolder dir{"zindex"};
    std::unique_ptr<Cache> cache;  // outlives the volume and its files
    smart_ptr<VolumeOnFile> volume;
    smart_ptr<I_File> file;

    explicit IndexStorage(Held kind) : held(kind) {
        switch (held) {
            case Held::Ram: file = smart_ptr<I_File>(new File_RAM()); break;
            case Held::Disk: file = smart_ptr<I_File>(CreateFile((dir / "index.bin").c_str())); break;
            case Held::Embedded:
            case Held::EmbeddedForeign:
            case Held::Cached:
            case Held::CachedForeign:
                // 32 pages: the tests' files are partly evicted.
                if (held == Held::Cached || held == Held::CachedForeign)
                    cache = std::make_unique<Cache>(32 * 4096, 4096, 1);
                volume = test::NewVolume(1, smart_ptr<I_File>(CreateFile((dir / "v.vol").c_str())), 32768,
                                         test::IsForeign(held), cache.get());
                file = volume->CreateEmbeddedFile(kIndexName);
                break;
        }
    }
    // Another file object for the same storage.
    smart_ptr<I_File> Reopened() const {
        if (volume) return volume->CreateEmbeddedFile(kIndexName);
        if (held == Held::Disk) return smart_ptr<I_File>(CreateFile((dir / "index.bin").c_str()));
        return file;
    }
    ~IndexStorage() {
        file = nullptr;
        try {
            if (volume && volume->get_IsOpen()) volume->Close();
        } catch (...) {
        }
        volume = nullptr;
    }
};

inline smart_ptr<I_Value> Long(i32 v) { return smart_ptr<I_Value>(new Value_long(v)); }
inline smart_ptr<I_Value> LLong(i64 v) { return smart_ptr<I_Value>(new Value_llong(v)); }
inline smart_ptr<I_Value> LongNull() {
    smart_ptr<I_Value> v(new Value_long_null());
    v->put_IsNull(true);
    return v;
}

inline smart_ptr<Index_NotUnique> NewIndex(smart_ptr<I_File> file, const I_Value& key = Value_long(0)) {
    return smart_ptr<Index_NotUnique>(new Index_NotUnique(&key, nullptr, std::move(file), 7, String("idx")));
}

// The record ids of a row set in its order; empty for no set.
inline std::vector<REC_ID> Ids(smart_ptr<I_RowSet> rows) {
    std::vector<REC_ID> out;
    if (!rows) return out;
    smart_ptr<I_SetIterator> it = rows->MakeNewIterator();
    for (REC_ID r = it->FirstItem(); r != 0; r = it->NextItem()) out.push_back(r);
    return out;
}

inline std::string Utf8(const String& s) {
    std::string out;
    for (const char16_t* p = s.c_str(); p && *p; ++p) out += static_cast<char>(*p);
    return out;
}

struct Report {
    String text;
    smart_ptr<I_OStream> stream{static_cast<I_OStream*>(new String_Stream(&text))};
    std::string str() const { return Utf8(text); }
};

// The header of a loaded data page, read through the index's page object.
struct PageView {
    u16 values;
    u16 recIds;
    std::vector<REC_ID> slots;  // from the page end downward
    bool big;
    bool firstBig;
};

inline PageView ViewPage(Index_NotUnique* index, u32 logical) {
    Index_NotUnique_Page* page = index->get_NotUniquePage();
    EXPECT_TRUE(page->Load(logical, false));
    PageView view{page->get_ValuesCount(), page->get_RecIDsCount(), {}, index->get_Inventory()->IsBig(logical),
                  index->get_Inventory()->IsFirstBig(logical)};
    for (u32 k = 0; k < view.recIds; ++k) view.slots.push_back(*page->Slot(k));
    return view;
}

inline smart_ptr<I_Set> SetOf(const std::vector<REC_ID>& ids) {
    smart_ptr<ArraySet> set(new ArraySet(static_cast<u32>(ids.size())));
    for (REC_ID r : ids) set->Append(r);
    return smart_ptr<I_Set>(set.get());
}

}  // namespace brik::index_test
