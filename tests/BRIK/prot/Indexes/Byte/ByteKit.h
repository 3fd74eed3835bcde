// A byte index over storage of one kind, a model of its pairs, and helpers to read its groups
// and pages.
#pragma once

#include <map>
#include <set>
#include <string>
#include <vector>

#include "../NotUnique/IndexKit.h"
#include "Indexes/Byte/Index_Byte.h"
#include "Indexes/Byte/Index_Byte_Iterator.h"
#include "Indexes/Byte/Index_Byte_Page.h"

namespace brik::byte_test {

using index_test::Ids;
using index_test::IndexStorage;
using index_test::Report;
using test::Held;

inline smart_ptr<I_Value> Byte(u32 v) {
    smart_ptr<I_Value> value(new Value_byte(static_cast<u8>(v)));
    return value;
}

inline smart_ptr<Index_Byte> NewByteIndex(smart_ptr<I_File> file) {
    Value_byte key(0);
    return smart_ptr<Index_Byte>(new Index_Byte(&key, nullptr, std::move(file), 9, String("bidx")));
}

inline u32 FirstPage(Index_Byte* index, u32 v) { return index->Groups()->FirstPage(static_cast<u8>(v)); }
inline u32 RecsCount(Index_Byte* index, u32 v) { return index->Groups()->RecsCount(static_cast<u8>(v)); }

// The record ids on data page n.
inline std::vector<REC_ID> PageIds(Index_Byte* index, u32 n) {
    Index_Byte_Page* page = index->get_BytePage();
    EXPECT_TRUE(page->Load(n, false));
    return std::vector<REC_ID>(page->Ids(), page->Ids() + page->Count());
}

// The value -> records model.
using ByteModel = std::map<u32, std::set<REC_ID>>;

inline std::vector<REC_ID> Sorted(const std::set<REC_ID>& ids) { return std::vector<REC_ID>(ids.begin(), ids.end()); }

// Empty when the index answers every value as the model does and its counts agree.
inline std::string CompareWithModel(Index_Byte* index, const ByteModel& model, u32 maxRecID) {
    u64 records = 0;
    u32 values = 0;
    for (u32 v = 0; v < 256; ++v) {
        auto it = model.find(v);
        const std::vector<REC_ID> want = it == model.end() ? std::vector<REC_ID>() : Sorted(it->second);
        records += want.size();
        if (!want.empty()) ++values;
        smart_ptr<I_Value> key = Byte(v);
        const std::vector<REC_ID> got = Ids(index->FindAsBitSet(key.get(), maxRecID));
        if (got != want)
            return "value " + std::to_string(v) + ": index has " + std::to_string(got.size()) + " records, model " +
                   std::to_string(want.size());
        if (RecsCount(index, v) != want.size()) return "RecsCount of " + std::to_string(v);
        if ((FirstPage(index, v) == 0) != want.empty()) return "FirstPage of " + std::to_string(v);
    }
    if (index->get_RecordCount() != records) return "record count " + std::to_string(index->get_RecordCount());
    if (index->get_ValueCount() != values) return "value count " + std::to_string(index->get_ValueCount());
    return "";
}

// The index file in a closed volume of the other byte order, read as stored (no cache, no swap).
class StoredForeignIndex {
  public:
    explicit StoredForeignIndex(const std::string& volumePath)
        : mVolume(new VolumeOnFile(1, smart_ptr<I_File>(CreateFile(volumePath.c_str())))) {
        mVolume->Open();
        mFile = mVolume->CreateEmbeddedFile(index_test::kIndexName);
        mFile->Open();
    }
    ~StoredForeignIndex() {
        mFile->Close();
        mFile = nullptr;
        mVolume->Close();
    }
    // A u32 of the file, turned to the machine's order.
    u32 At(u64 offset) const {
        u32 v = 0;
        mFile->Read(reinterpret_cast<char*>(&v), offset, 4);
        return __builtin_bswap32(v);
    }
    // Where logical page n is stored, by the inventory.
    u64 PageOffset(u32 logical) const { return 4096 + u64(At(4096 + 4 * u64(logical - 1)) - 1) * 4096; }

  private:
    smart_ptr<VolumeOnFile> mVolume;
    smart_ptr<I_File> mFile;
};

}  // namespace brik::byte_test
